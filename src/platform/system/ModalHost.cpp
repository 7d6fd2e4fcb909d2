/*
 * Shows the editor's real modal UI with Qt. Each request becomes a Qt dialog built on the stack
 * and run with exec(), which blocks until the user closes it. The outcome is turned back into the
 * editor's plain answers: a cancelled dialog gives nothing, and a cancelled box gives Cancel, or
 * OK when OK is its only button. screenText normalises line breaks for both the visible text and
 * the accessible description.
 */
#include "platform/system/ModalHost.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

// CRLF must become LF before lone CRs are replaced. Otherwise "a\r\nb" would turn into "a\n\nb",
// which shows two breaks instead of one.
QString screenText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

MsgAnswer QtModalHost::messageBox(QWidget* parent, const MessageBoxRequest& request)
{
    const QString title = request.title.isEmpty() ? QStringLiteral("Corvana") : request.title;
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(screenText(request.text));
    // Plain text, so a message that happens to look like markup is shown exactly as written.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(request.icon == MsgIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
    box.setAccessibleName(title);
    box.setAccessibleDescription(screenText(request.text));

    switch (request.buttons) {
    case MsgButtons::OK:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // A Yes/No box has no Cancel, so Escape answers No.
        box.setEscapeButton(QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // Wide enough for the window manager to show the whole title above a short text:
    // the title bar also holds the window's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer goes in a new last row that spans every column. It sets a minimum width
        // without moving the text or the buttons.
        const int titleWidth = box.fontMetrics().horizontalAdvance(title) + 120;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    // This comes after the switch so that it overrides the Yes default. An OK box has no No
    // button, so the request is ignored there.
    if (request.defaultButton == MsgAnswer::No && request.buttons != MsgButtons::OK)
        box.setDefaultButton(QMessageBox::No);
    QPushButton* help = nullptr;
    if (!request.helpFile.isEmpty())
        help = box.addButton(QMessageBox::Help);
    // Ctrl+C puts the message on the clipboard, for a report or a search.
    QAction copy(&box);
    copy.setShortcut(QKeySequence::Copy);
    copy.setShortcutContext(Qt::WindowShortcut);
    // The lambda holds box by reference, which stays valid because the action lives in the same
    // scope as the box.
    QObject::connect(&copy, &QAction::triggered, &box, [&box] { QGuiApplication::clipboard()->setText(box.text()); });
    box.addAction(&copy);

    // Help opens the help file and shows the box again, so Help never ends the box. Only another
    // button or a close does.
    for (;;) {
        box.exec();
        if (help && box.clickedButton() == help) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(request.helpFile));
            continue;
        }
        break;
    }
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Ok: return MsgAnswer::OK;
    // Any other result, such as closing the window, maps to Cancel. An OK-only box has no other
    // answer, so it gives OK.
    default: return request.buttons == MsgButtons::OK ? MsgAnswer::OK : MsgAnswer::Cancel;
    }
}

std::optional<QString> QtModalHost::fileDialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent);
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name of a file that doesn't exist is returned too: the caller reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Replacing an existing file is the caller's decision (see CommonDialog's OverwritePrompt), so
    // Qt does not ask on its own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.nameFilters.isEmpty()) {
        dialog.setNameFilters(request.nameFilters);
        // An index out of range, including -1, leaves Qt's default filter selected.
        if (request.selectedFilter >= 0 && request.selectedFilter < request.nameFilters.size())
            dialog.selectNameFilter(request.nameFilters.at(request.selectedFilter));
    }
    if (!request.fileName.isEmpty()) {
        const QFileInfo info(request.fileName);
        // A relative name takes its folder from the current directory.
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Only the first selected path is returned.
    return dialog.selectedFiles().constFirst();
}

std::optional<FontChoice> QtModalHost::fontDialog(QWidget* parent, const FontDialogRequest& request)
{
    QFont initial;
    // An empty name or a size of 0 or less keeps the default font's value.
    if (!request.fontName.isEmpty())
        initial.setFamilies({request.fontName});
    if (request.fontSize > 0)
        initial.setPointSizeF(request.fontSize);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (!ok)
        return std::nullopt;
    // Only family, size, bold and italic are handed back. Other attributes the dialog offers are
    // dropped.
    return FontChoice{font.family(), font.pointSizeF(), font.bold(), font.italic()};
}

void QtModalHost::execDialog(QDialog& dialog)
{
    // The exec() result is not passed on. The caller reads the dialog's own state.
    dialog.exec();
}
