// The toolbar's dispatch by key, and the commands that stand on their own: Help,
// About and Exit.
#include "platform/system/ModalHost.h"
#include "ui/Form1.h"
#include "ui/frmAbout.h"

// Each toolbar key names one command of the form; a key missing from the table, or written in
// another case, matches nothing and the click does nothing.
void Form1::Toolbar1_ButtonClick(const QString& key)
{
    const struct {
        const char* key;
        void (Form1::*command)();
    } table[] = {
        {"bNew", &Form1::FileNew},      {"bOpen", &Form1::FileOpen},   {"bSave", &Form1::FileSave},
        {"bPrint", &Form1::FilePrint},  {"bExit", &Form1::FileExit},   {"bCut", &Form1::EditCut},
        {"bCopy", &Form1::EditCopy},    {"bPaste", &Form1::EditPaste}, {"bFind", &Form1::SearchFind},
        {"bFont", &Form1::OptionsFont},
    };
    for (const auto& entry : table) {
        if (key == QLatin1String(entry.key)) {
            (this->*entry.command)();
            // The keys are distinct, so at most one command runs for each click.
            return;
        }
    }
}

void Form1::Help()
{
    // An OK box with an exclamation icon, no help file and help context 0.
    host_.messageBox(this, {QStringLiteral("For This Price You've Got To Be Kidding!"),
                            QStringLiteral("Corvana Help"),
                            MsgButtons::OK,
                            MsgIcon::Exclamation,
                            {},
                            0});
}

void Form1::About()
{
    frmAbout dialog(this);
    // Shown modally through the host; the dialog is destroyed when About returns.
    host_.execDialog(dialog);
}

void Form1::FileExit()
{
    close();
}
