// The save commands: under the document's name, or under one the user chooses.
#include "app/AppState.h"
#include "document/DocumentFile.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/system/BusyPointer.h"
#include "platform/system/FileSystem.h"
#include "platform/system/ModalHost.h"
#include "platform/text/Codec8Bit.h"
#include "platform/text/TextEncoding.h"
#include "ui/Form1.h"

namespace {

// The document as its file holds it: the plain text with the file's line ends, and one
// at the end unless the text ends with one already, so that opening and saving a file
// gives it back as it was. An empty document is one line end.
QString documentText(const RichTextBox& box, LineEnds lineEnds)
{
    const BusyPointer busy;
    QString text = box.Text();
    if (!text.endsWith(QLatin1String("\r\n")))
        text += QLatin1String("\r\n");
    return TextFile::withLineEnds(std::move(text), lineEnds);
}

Codec8Bit::Encoded encoded(QStringView text, TextEncoding encoding)
{
    const BusyPointer busy;
    return TextFile::encode(text, encoding);
}

// The first different characters of the text that the 8-bit set has no byte for, as
// the question shows them, with an ellipsis when there are more.
QString charactersOutsideTheSet(QStringView text)
{
    constexpr qsizetype Shown = 10;
    QList<char32_t> seen;
    QString shown;
    for (qsizetype i = 0; i < text.size() && seen.size() <= Shown; ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView character = text.sliced(i, pair ? 2 : 1);
        if (pair)
            ++i;
        if (Codec8Bit::canEncode(character))
            continue;
        const char32_t code = pair ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
        if (seen.contains(code))
            continue;
        seen.append(code);
        if (seen.size() > Shown) {
            shown += QStringLiteral(" \u2026");
            break;
        }
        if (!shown.isEmpty())
            shown += QLatin1Char(' ');
        shown += character;
    }
    return shown;
}

// Nothing is saved as question marks: an 8-bit document with characters the set can't
// hold is written as UTF-8 if the user agrees, and not at all otherwise.
bool userTakesUtf8(Form1& form, QStringView text, qsizetype outside)
{
    const QString count = outside == 1 ? QStringLiteral("1 character") : QStringLiteral("%1 characters").arg(outside);
    const MessageBoxRequest question{
        QStringLiteral("%1 in this document can't be saved in this file's character set, %2: %3\n\n"
                       "Save the file as UTF-8 instead? No saves nothing.")
            .arg(count, TextFile::name(TextEncoding::EightBit), charactersOutsideTheSet(text)),
        DocumentFile::title(),
        MsgButtons::YesNo,
        MsgIcon::Exclamation,
        {},
        0};
    return form.host().messageBox(&form, question) == MsgAnswer::Yes;
}

std::optional<Failure> writeBytes(const QString& path, const QByteArray& bytes)
{
    const BusyPointer busy;
    return FileSystem::writeWholeFile(path, bytes);
}

} // namespace

void Form1::FileSave()
{
    saveDocument();
}

void Form1::FileSaveAs()
{
    SaveFileAs();
}

bool Form1::saveDocument()
{
    return App.CurrentFileName.isEmpty() ? SaveFileAs() : SaveFile();
}

bool Form1::SaveFile()
{
    return writeDocument(App.CurrentFileName);
}

bool Form1::SaveFileAs()
{
    CommonDialog1.CancelError = true;
    // The save dialog always starts with an empty name field.
    CommonDialog1.FileName.clear();
    CommonDialog1.Filter = DocumentFile::filter();
    CommonDialog1.FilterIndex = 1;
    // An existing file is replaced only when the user says so, as desktop programs ask.
    CommonDialog1.Flags = CommonDialog::OverwritePrompt;
    if (std::optional<Failure> failure = CommonDialog1.ShowSave()) {
        if (failure->number == FailureNumber::Cancel)
            host_.messageBox(
                this,
                {QStringLiteral("Save Was Canceled"), DocumentFile::title(), MsgButtons::OK, MsgIcon::None, {}, 0});
        else
            ShowError(*failure, DocumentFile::title());
        return false;
    }
    return writeDocument(CommonDialog1.FileName);
}

bool Form1::mayOverwriteRichText(const QString& path)
{
    if (richTextSource_.isEmpty() || !FileSystem::sameFile(path, richTextSource_))
        return true;
    const MessageBoxRequest question{
        QStringLiteral("%1 was opened as Rich Text Format. Saving writes its plain text only, and its formatting, "
                       "tables and pictures will be lost from the file.\n\nSave it as plain text?")
            .arg(FileSystem::displayName(path)),
        DocumentFile::title(),
        MsgButtons::YesNo,
        MsgIcon::Exclamation,
        {},
        0,
        MsgAnswer::No};
    if (host_.messageBox(this, question) != MsgAnswer::Yes)
        return false;
    // Asked once: the user's Yes holds for the later saves of this document.
    richTextSource_.clear();
    return true;
}

bool Form1::writeDocument(const QString& path)
{
    // A No writes nothing, and the save does not complete.
    if (!mayOverwriteRichText(path))
        return false;
    Codec8Bit::Encoded bytes;
    {
        const QString text = documentText(*RichTextBox1, fileForm_.lineEnds);
        bytes = encoded(text, fileForm_.encoding);
        if (bytes.unmappable > 0) {
            if (!userTakesUtf8(*this, text, bytes.unmappable))
                return false;
            // The user's choice holds from now on, for this save and the next.
            fileForm_.encoding = TextEncoding::Utf8;
            bytes = encoded(text, fileForm_.encoding);
        }
    }
    // After a failed write the path stays the document's name, so the next Save
    // tries it again without a dialog; the old file is left as it was, and the user
    // is told.
    App.CurrentFileName = path;
    if (std::optional<Failure> failure = writeBytes(App.CurrentFileName, bytes.bytes)) {
        ShowError(*failure, DocumentFile::title());
        return false;
    }
    App.TextChanged = false;
    if (std::optional<Failure> failure = ShowFileStatus())
        ShowError(*failure, DocumentFile::title());
    return true;
}
