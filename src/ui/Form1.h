#pragma once

#include "platform/system/CommonDialog.h"
#include "platform/system/Failure.h"
#include "platform/text/TextEncoding.h"
#include "platform/widgets/ImageList.h"

#include <QMainWindow>
#include <QMargins>
#include <QStringList>

class ModalHost;
class RichTextBox;
class StatusBar;
class Toolbar;
class QAction;
class QMimeData;

// The editor's main window. It owns its controls for the whole run; every command is
// one of its operations. Creating it runs the start-up sequence.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // `arguments` are the command-line arguments after the program's name.
    explicit Form1(ModalHost& host, const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~Form1() override;

    ModalHost& host() const { return host_; }

    // Controls, in the order they are created.
    ImageList ImageList1;
    Toolbar* Toolbar1 = nullptr;
    CommonDialog CommonDialog1;
    StatusBar* StatusBar1 = nullptr;
    RichTextBox* RichTextBox1 = nullptr;

    // The menu item of each command, by its name ("FileOpen", "EditPaste", ...).
    QAction* menuItem(const QString& name) const;

    // No right-click menu on the menu bar or the toolbar: the stock one would hide the
    // toolbar, and the toolbar and the menus stay as they are for the whole run.
    QMenu* createPopupMenu() override;

    // Commands and the operations they share, by the file that defines them.

    // app/Startup.cpp
    void CenterForm(QWidget& FormToCenter);

    // app/Dispatch.cpp
    void Toolbar1_ButtonClick(const QString& key);
    void FileExit();
    void About();
    void Help();

    // document/FileNew.cpp
    void FileNew();

    // document/FileOpen.cpp
    void FileOpen();
    void OpenFile();
    std::optional<Failure> ShowFileStatus(); // a failure to learn the file's date or size

    // document/FileSave.cpp
    void FileSave();
    void FileSaveAs();
    bool SaveFile();   // true when the document was written
    bool SaveFileAs(); // true when the document was written

    // document/ErrorReport.cpp
    void ShowError(const Failure& failure, const QString& title);

    // edit/ClipboardCommands.cpp
    void EditCut();
    void EditCopy();
    void EditPaste();

    // edit/FindCommands.cpp
    void SearchFind();
    void SearchAgain();

    // edit/FontCommand.cpp
    void OptionsFont();

    // print/FilePrint.cpp
    void FilePrint();

protected:
    // app/ClosingGuard.cpp
    void closeEvent(QCloseEvent* event) override;
    // app/Startup.cpp
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // document/FileOpen.cpp: files dropped on the window
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // ui/Form1.cpp
    void createControls();
    void createMenus();

    // app/Startup.cpp
    void Form_Load(const QStringList& arguments);
    void applyLayoutRule();
    void applyOuterGeometry();
    void followFrameChange();         // applies the geometry or the layout again when the frame changed
    void endPlacement();              // the first showing is over: the geometry is the user's
    QMargins frameMarginsNow() const; // the frame the window manager draws, as far as known

    // app/ClosingGuard.cpp
    // A session that ends (log off, shut down) asks through the closing guard too.
    void guardSessionEnd();
    // The unsaved-changes prompt before the document is replaced or the window
    // closes: true when the command may go on.
    enum class OnNo { KeepTextChanged, ClearTextChanged };
    bool offerToSave(OnNo onNo);

    // document/FileSave.cpp
    // The Save command: SaveFile under the current name, otherwise SaveFileAs.
    bool saveDocument();
    // Writes the document as its file holds it to the path, which becomes its name.
    bool writeDocument(const QString& path);
    // Before the plain text replaces the Rich Text Format file the document was read
    // from: true when the user agrees, or when the path is another file.
    bool mayOverwriteRichText(const QString& path);
    // How Save writes the document: the character set and line ends its file's bytes
    // showed when it was read; the 8-bit set and CR LF for a new document and for one
    // read from Rich Text Format.
    TextFile::Form fileForm_;
    // The Rich Text Format file the document was read from, until the user agrees to
    // write its plain text over it; empty otherwise.
    QString richTextSource_;

    // document/FileOpen.cpp
    // Reads the file at the path into the document, as the open command does after its
    // dialog; reports a failure itself.
    void openPath(const QString& path);
    // A file dropped on the window, the editing area included, is opened as the open
    // command opens it, the unsaved-changes prompt first. True when the event was the
    // drag or the drop of a local file and was taken; dropped text is left to the
    // editing area.
    bool takeFileDrop(QEvent* event);

    // ui/Form1.cpp
    // The desktop's usual keys for New, Open, Save, Print, Find and Redo, beside the
    // menus' own shortcuts; the menus show none of them.
    void createStandardKeys(QList<QKeySequence>& shortcuts);
    // The smallest window that still shows the toolbar, three lines of text and the
    // status bar.
    void keepMinimumSize();

    ModalHost& host_;
    // The outer geometry CenterForm chose, in twips; applied again when the window
    // manager tells us its frame, until the window is first on the screen.
    double outerLeft_ = 0, outerTop_ = 0, outerWidth_ = 0, outerHeight_ = 0;
    bool placing_ = false;
    QMargins appliedFrame_; // the frame margins the outer geometry was applied with
    QMargins layoutFrame_;  // the frame margins the layout rule last worked with
};
