// The open command, and the status bar's account of the document's file.
#include "app/AppState.h"
#include "document/DocumentFile.h"
#include "document/FileStatus.h"
#include "platform/richtext/DocumentCapacity.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/system/BusyPointer.h"
#include "platform/system/FileSystem.h"
#include "platform/system/ModalHost.h"
#include "platform/widgets/StatusBar.h"
#include "ui/Form1.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// Hands a file's content to the control: Rich Text Format as its bytes, which the
// control reads in the 8-bit set and the code pages the text names; any other file as
// the text its bytes show. Returns how Save writes the document, or why the document
// can't hold the text, in which case it is left as it was.
struct Loaded {
    TextFile::Form form;
    bool richText = false;
};

Result<Loaded> loadDocument(RichTextBox& box, QByteArray content)
{
    if (content.startsWith("{\\rtf")) {
        box.setTextRTF(content);
        return Loaded{TextFile::Form{}, true};
    }
    if (std::optional<Failure> refusal = DocumentCapacity::contentRefusalNow(content))
        return *refusal;
    TextFile::Decoded decoded = TextFile::decode(content);
    content = QByteArray(); // the file's bytes are not needed while the document fills
    box.setText(std::move(decoded.text));
    return Loaded{decoded.form(), false};
}

// The first local file among the dropped URLs.
QString droppedFile(const QMimeData& data)
{
    if (!data.hasUrls())
        return {};
    const QList<QUrl> urls = data.urls();
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

void Form1::FileOpen()
{
    if (!offerToSave(OnNo::KeepTextChanged))
        return;
    OpenFile();
}

void Form1::OpenFile()
{
    CommonDialog1.Filter = DocumentFile::filter();
    CommonDialog1.FilterIndex = 1;
    CommonDialog1.ShowOpen();
    openPath(CommonDialog1.FileName);
}

void Form1::openPath(const QString& path)
{
    // Set before anything is read: a name that can't be read stays the document's name.
    App.CurrentFileName = path;

    std::optional<Failure> failure;
    {
        const BusyPointer busy;
        // A file the document can't hold is refused before it is read.
        Result<QByteArray> bytes = FileSystem::readWholeFile(App.CurrentFileName, DocumentCapacity::refusalNow);
        const Result<Loaded> loaded =
            bytes ? loadDocument(*RichTextBox1, std::move(bytes).value()) : Result<Loaded>(bytes.failure());
        if (loaded) {
            fileForm_ = loaded.value().form;
            richTextSource_ = loaded.value().richText ? App.CurrentFileName : QString();
            failure = ShowFileStatus();
        } else {
            failure = loaded.failure();
        }
    }
    if (!failure) {
        App.TextChanged = false;
        return;
    }
    if (failure->number == FailureNumber::FileNotFound)
        host_.messageBox(
            this, {QStringLiteral("No File Selected"), DocumentFile::title(), MsgButtons::OK, MsgIcon::None, {}, 0});
    else
        ShowError(*failure, DocumentFile::title());
}

std::optional<Failure> Form1::ShowFileStatus()
{
    // The file on disk as it is now, never figures of the document in memory.
    StatusBar1->setPanelText(1, App.CurrentFileName);
    const Result<QDateTime> modified = FileSystem::fileModified(App.CurrentFileName);
    if (!modified)
        return modified.failure();
    StatusBar1->setPanelText(2, FileStatus::dateText(modified.value(), QLocale::system()));
    const Result<qint64> size = FileSystem::fileSize(App.CurrentFileName);
    if (!size)
        return size.failure();
    StatusBar1->setPanelText(3, FileStatus::sizeText(size.value()));
    return std::nullopt;
}

bool Form1::takeFileDrop(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedFile(*drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = droppedFile(*drop->mimeData());
        if (path.isEmpty())
            return false;
        drop->acceptProposedAction();
        // The drag's source learns that the drop is done before anything is asked: the
        // file opens once the drop has ended.
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                if (!offerToSave(OnNo::KeepTextChanged))
                    return;
                // As if chosen in the open dialog: the next one starts with it.
                CommonDialog1.FileName = path;
                openPath(path);
            },
            Qt::QueuedConnection);
        return true;
    }
    default: return false;
    }
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    takeFileDrop(event);
}

void Form1::dragMoveEvent(QDragMoveEvent* event)
{
    takeFileDrop(event);
}

void Form1::dropEvent(QDropEvent* event)
{
    takeFileDrop(event);
}
