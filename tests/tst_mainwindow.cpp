// The main window as it is created: caption, icon, menus, toolbar, status bar, the
// editing area's font and focus, and what a screen reader learns of each control.
#include "FormFixture.h"

#include "platform/richtext/RichTextBox.h"
#include "platform/system/Twips.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/Toolbar.h"
#include "ui/Icons.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

namespace {

const QStringList ButtonKeys = {"bNew",   "bOpen", "bSave", "bCut",   "bCopy",
                                "bPaste", "bFind", "bFont", "bPrint", "bExit"};
const QStringList ButtonCaptions = {"New", "Open", "Save", "Cut", "Copy", "Paste", "Find", "Font", "Print", "Exit"};

// Reads one accessible text of a widget, its name unless another kind is asked for, through Qt's
// accessibility layer. When no interface exists a placeholder string comes back instead of a null
// pointer, so a comparison fails showing that string rather than crashing.
QString accessibleText(QObject* object, QAccessible::Text kind = QAccessible::Name)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(kind) : QStringLiteral("<no interface>");
}

// Collects the tool buttons in the order of the toolbar's actions. An action whose widget is not a
// QToolButton, such as a separator, is skipped and does not count toward the expected ten.
QList<QToolButton*> toolbarButtons(const Form1& form)
{
    QList<QToolButton*> buttons;
    for (QAction* action : form.Toolbar1->actions())
        if (auto* button = qobject_cast<QToolButton*>(form.Toolbar1->widgetForAction(action)))
            buttons << button;
    return buttons;
}

// Shows the form and waits until the window system reports it active. Focus, key clicks, popups
// and accessibility queries in these tests behave as they do for a user only in an active window.
void showAndActivate(Form1& form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

} // namespace

// Each private slot is a separate test case. Each _data slot fills rows that the slot of the same
// name, without the suffix, reads back with QFETCH, once per row.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void theSmallestWindowStillShowsThreeLines();
    void captionAndIcon();
    void installedIconsAreTheWindowIcon_data();
    void installedIconsAreTheWindowIcon();
    void menuBarEntries();
    void menuItems_data();
    void menuItems();
    void aboutAndHelpRunFromTheBar();
    void altFOpensTheFileMenu();
    void altCombinationsTypeNothing_data();
    void altCombinationsTypeNothing();
    void shortcutsReachTheMenuWhileTheEditorHasTheFocus_data();
    void shortcutsReachTheMenuWhileTheEditorHasTheFocus();
    void toolbarButtons();
    void toolbarShowsNoTooltips();
    void toolbarAndStatusBarSizes();
    void rightClickOffersNoMenuToHideTheToolbar_data();
    void rightClickOffersNoMenuToHideTheToolbar();
    void toolbarImagesAreDrawnOnTheMaskColour();
    void statusBarPanels();
    void editorHasTheFocusAndTypesInItsFont();
    void accessibleNames();
};

void MainWindowTest::captionAndIcon()
{
    FormFixture f;
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Corvana"));
    // The window icon must offer at least the 16 and 32 pixel images. It may carry other sizes as
    // well.
    const QList<QSize> sizes = f.form->windowIcon().availableSizes();
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(16, 16)));
    // Each size is checked as drawn. Distinct opaque colours go into a set, and fully transparent
    // pixels are counted apart, so transparency never adds to the palette count.
    for (int size : {32, 16}) {
        const QImage image = Icons::windowIconImage(size);
        QCOMPARE(image.size(), QSize(size, size));
        QSet<QRgb> colours;
        int transparent = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    ++transparent;
                else
                    colours.insert(pixel);
            }
        // At most sixteen distinct opaque colours. On failure the count found is printed.
        QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
        // A notebook with a white label on a dark marbled cover, standing free.
        QVERIFY(colours.contains(qRgb(255, 255, 255)) && colours.contains(qRgb(0, 0, 0)));
        // Some pixels are transparent, but fewer than half. For the 16 pixel image that means
        // between 1 and 127 of its 256 pixels.
        QVERIFY(transparent > 0 && transparent < size * size / 2);
    }
}

// Each row gives an installed size, the size of the drawn art it enlarges, and its transparent
// border. For 22, (22 - 2*3) / 16 gives scale 1, so the 16 pixel art sits unscaled inside a 3
// pixel border. For 48, 48 / 16 gives scale 3 with no border.
void MainWindowTest::installedIconsAreTheWindowIcon_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("drawnAt"); // the pixel art it is an exact enlargement of
    QTest::addColumn<int>("border");  // transparent pixels around it, where no whole multiple fits
    QTest::newRow("16") << 16 << 16 << 0;
    QTest::newRow("22") << 22 << 16 << 3;
    QTest::newRow("24") << 24 << 16 << 4;
    QTest::newRow("32") << 32 << 32 << 0;
    QTest::newRow("48") << 48 << 16 << 0;
    QTest::newRow("64") << 64 << 32 << 0;
    QTest::newRow("128") << 128 << 32 << 0;
    QTest::newRow("256") << 256 << 32 << 0;
}

void MainWindowTest::installedIconsAreTheWindowIcon()
{
    QFETCH(int, size);
    QFETCH(int, drawnAt);
    QFETCH(int, border);
    // The installed PNGs are found relative to the fixtures directory that the build defines. A
    // file that cannot be loaded fails with its path shown.
    const QString path = QStringLiteral(CORVANA_FIXTURES "/../../data/icons/hicolor/%1x%1/apps/corvana.png").arg(size);
    const QImage installed(path);
    QVERIFY2(!installed.isNull(), qPrintable(path));
    QCOMPARE(installed.size(), QSize(size, size));
    const QImage drawn = Icons::windowIconImage(drawnAt);
    // The scale is an integer division. The next check rejects any row where the scaled art plus
    // both borders does not fill the size exactly. For 24: (24 - 8) / 16 = 1, and 1*16 + 8 = 24.
    const int scale = (size - 2 * border) / drawnAt;
    QCOMPARE(scale * drawnAt + 2 * border, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb a = installed.pixel(x, y);
            const bool inside = x >= border && y >= border && x < size - border && y < size - border;
            // Every border pixel must be fully transparent.
            if (!inside) {
                QCOMPARE(qAlpha(a), 0);
                continue;
            }
            // Each inside pixel maps back to one art pixel by dividing its offset by the scale, a
            // nearest-neighbour enlargement. At scale 3, offsets 0, 1 and 2 all read art pixel 0.
            const QRgb b = drawn.pixel((x - border) / scale, (y - border) / scale);
            // Alpha must match everywhere. Colour is compared only where the art is opaque, since
            // a transparent pixel's colour channels carry no meaning.
            QCOMPARE(qAlpha(a), qAlpha(b));
            if (qAlpha(b) != 0)
                QCOMPARE(a, b);
        }
}

void MainWindowTest::menuBarEntries()
{
    FormFixture f;
    const QList<QAction*> entries = f.form->menuBar()->actions();
    QStringList captions;
    for (QAction* a : entries)
        captions << a->text();
    // Only File carries an access letter. altCombinationsTypeNothing relies on the other five
    // having none.
    QCOMPARE(captions, (QStringList{"&File", "Edit", "Search", "Options", "About", "Help"}));
    for (int i = 0; i < entries.size(); ++i) {
        // The first four open menus; About and Help are commands on the bar itself.
        QCOMPARE(entries[i]->menu() != nullptr, i < 4);
        // Every bar entry is a plain command or menu: enabled, shown and never a toggle.
        QVERIFY(entries[i]->isEnabled() && entries[i]->isVisible() && !entries[i]->isCheckable());
    }
}

void MainWindowTest::menuItems_data()
{
    // Each row gives a drop-down's index on the bar, then its items' object names, their captions
    // with "&" access marks, and their shortcuts in portable text, where an empty string means
    // none.
    QTest::addColumn<int>("menu");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("shortcuts");

    QTest::newRow("File") << 0 << QStringList{"FileNew", "FileOpen", "FileSave", "FileSaveAs", "FilePrint", "FileExit"}
                          << QStringList{"New", "&Open", "&Save", "Save As", "Print", "E&xit"}
                          << QStringList{"", "", "", "", "", ""};
    QTest::newRow("Edit") << 1 << QStringList{"EditCut", "EditCopy", "EditPaste"} << QStringList{"Cut", "Copy", "Paste"}
                          << QStringList{"Ctrl+X", "Ctrl+C", "Shift+Ins"};
    QTest::newRow("Search") << 2 << QStringList{"SearchFind", "SearchAgain"} << QStringList{"Find", "Find Again"}
                            << QStringList{"", "F3"};
    QTest::newRow("Options") << 3 << QStringList{"OptionsFont"} << QStringList{"Font"} << QStringList{""};
}

void MainWindowTest::menuItems()
{
    QFETCH(int, menu);
    QFETCH(QStringList, names);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, shortcuts);

    FormFixture f;
    QMenu* dropDown = f.form->menuBar()->actions().at(menu)->menu();
    QVERIFY(dropDown);
    const QList<QAction*> items = dropDown->actions();
    QCOMPARE(items.size(), names.size()); // no separators in between either
    for (int i = 0; i < items.size(); ++i) {
        QAction* item = items[i];
        QCOMPARE(item->objectName(), names[i]);
        // menuItem looks an action up by object name and must hand back the very action the
        // drop-down holds.
        QCOMPARE(f.form->menuItem(names[i]), item);
        QCOMPARE(item->text(), captions[i]);
        QVERIFY(!item->isSeparator());
        QVERIFY(item->isEnabled() && item->isVisible() && !item->isCheckable());
        // PortableText is locale-independent, for example "Shift+Ins", so the rows hold on any
        // platform and in any language.
        QCOMPARE(item->shortcut().toString(QKeySequence::PortableText), shortcuts[i]);
        // The menu shows the shortcut beside the caption: a screen reader reads it too.
        QAccessibleInterface* menuIface = QAccessible::queryAccessibleInterface(dropDown);
        QVERIFY(menuIface);
        QAccessibleInterface* itemIface = menuIface->child(i);
        QVERIFY(itemIface);
        // The accessible name drops the "&" that marks the access letter, so "E&xit" is read as
        // "Exit".
        QCOMPARE(itemIface->text(QAccessible::Name), QString(captions[i]).remove(QLatin1Char('&')));
        if (!shortcuts[i].isEmpty())
            QCOMPARE(itemIface->text(QAccessible::Accelerator), item->shortcut().toString(QKeySequence::NativeText));
    }
}

void MainWindowTest::aboutAndHelpRunFromTheBar()
{
    // About and Help are actions on the bar itself, so one click runs each without opening a
    // drop-down.
    FormFixture f;
    showAndActivate(*f.form);
    QMenuBar* bar = f.form->menuBar();
    QAction* about = f.form->menuItem(QStringLiteral("About"));
    QAction* help = f.form->menuItem(QStringLiteral("Help"));
    QVERIFY(about && help);

    // The fixture's host accepts the next dialog shown. Clicking About must then leave exactly one
    // dialog, named frmAbout, in the host's list.
    f.host.dialogActions.push_back([](QDialog& d) { d.accept(); });
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(about).center());
    QCOMPARE(f.host.shownDialogs, (std::vector<QString>{"frmAbout"}));
    QVERIFY(!QApplication::activePopupWidget()); // no drop-down opened

    // An OK answer is queued for the message that Help shows. Exactly one message, with the help
    // title, must follow.
    f.host.messageAnswers.push_back(MsgAnswer::OK);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
    QCOMPARE(f.host.shownMessages.size(), std::size_t(1));
    QCOMPARE(f.host.shownMessages[0].title, QStringLiteral("Corvana Help"));
    QVERIFY(!QApplication::activePopupWidget());
    // Any entry the host collected as unexpected fails the test, with all such entries joined in
    // the failure text.
    QVERIFY2(f.host.unexpected.isEmpty(), qPrintable(f.host.unexpected.join(", ")));
}

void MainWindowTest::altFOpensTheFileMenu()
{
    FormFixture f;
    showAndActivate(*f.form);
    // Alt+F is sent to the editing area rather than to the menu bar, proving the access letter
    // works while the editor has the focus.
    QTest::keyClick(f.form->RichTextBox1, Qt::Key_F, Qt::AltModifier);
    QMenu* file = f.form->menuBar()->actions().at(0)->menu();
    // QTRY_VERIFY polls while events are processed, because the drop-down opens only once the key
    // event has been handled.
    QTRY_VERIFY(file->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), file);
    // Closing the drop-down keeps its popup from staying open after the test.
    file->close();
}

void MainWindowTest::altCombinationsTypeNothing_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    // The bar entries without an access letter, then keys that are nothing at all.
    QTest::newRow("Alt+E") << QKeyCombination(Qt::AltModifier, Qt::Key_E);
    QTest::newRow("Alt+S") << QKeyCombination(Qt::AltModifier, Qt::Key_S);
    QTest::newRow("Alt+O") << QKeyCombination(Qt::AltModifier, Qt::Key_O);
    QTest::newRow("Alt+A") << QKeyCombination(Qt::AltModifier, Qt::Key_A);
    QTest::newRow("Alt+H") << QKeyCombination(Qt::AltModifier, Qt::Key_H);
    QTest::newRow("Alt+Z") << QKeyCombination(Qt::AltModifier, Qt::Key_Z);
    QTest::newRow("Alt+Shift+Q") << QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Q);
    QTest::newRow("Alt+1") << QKeyCombination(Qt::AltModifier, Qt::Key_1);
    QTest::newRow("Alt+Space") << QKeyCombination(Qt::AltModifier, Qt::Key_Space);
    QTest::newRow("Alt+Enter") << QKeyCombination(Qt::AltModifier, Qt::Key_Return);
}

void MainWindowTest::altCombinationsTypeNothing()
{
    QFETCH(QKeyCombination, keys);

    FormFixture f;
    showAndActivate(*f.form);
    RichTextBox* box = f.form->RichTextBox1;
    // A known text with the caret after its first letter, so any character typed or any caret move
    // shows in the checks below.
    box->setText(QStringLiteral("ab"));
    box->setSelStart(1);
    QSignalSpy keyPress(box, &RichTextBox::KeyPress);
    // Once as the test library sends it, once as a keyboard does: the key's own
    // character comes with the Alt key.
    const bool shift = keys.keyboardModifiers() & Qt::ShiftModifier;
    QString text;
    if (keys.key() == Qt::Key_Return)
        text = QStringLiteral("\r");
    else if (keys.key() >= Qt::Key_A && keys.key() <= Qt::Key_Z)
        text = QChar(char16_t((shift ? u'A' : u'a') + (keys.key() - Qt::Key_A)));
    else
        text = QChar(char16_t(keys.key()));
    // Each combination is sent twice, once through keyClick and once with the explicit text, and
    // neither may open a popup or change the text.
    QTest::keyClick(box, keys.key(), keys.keyboardModifiers());
    QVERIFY(!QApplication::activePopupWidget());
    QTest::sendKeyEvent(QTest::Click, box, keys.key(), text, keys.keyboardModifiers());
    QCOMPARE(box->Text(), QStringLiteral("ab"));
    QCOMPARE(box->SelStart(), 1);
    // The document must not be marked as changed, and the box must raise no KeyPress.
    QCOMPARE(App.TextChanged, false);
    QCOMPARE(keyPress.count(), 0);
    QVERIFY(!QApplication::activePopupWidget()); // no menu has that access letter
}

void MainWindowTest::shortcutsReachTheMenuWhileTheEditorHasTheFocus_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<QString>("item");
    // Each row pairs a key combination with the object name of the menu item it must trigger.
    QTest::newRow("Ctrl+X") << QKeyCombination(Qt::ControlModifier, Qt::Key_X) << "EditCut";
    QTest::newRow("Ctrl+C") << QKeyCombination(Qt::ControlModifier, Qt::Key_C) << "EditCopy";
    QTest::newRow("Shift+Insert") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert) << "EditPaste";
    QTest::newRow("F3") << QKeyCombination(Qt::NoModifier, Qt::Key_F3) << "SearchAgain";
}

void MainWindowTest::shortcutsReachTheMenuWhileTheEditorHasTheFocus()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(QString, item);

    FormFixture f;
    showAndActivate(*f.form);
    // The focus starts in the editing area, so the shortcut has to reach the menu from there.
    QVERIFY(f.form->RichTextBox1->hasFocus());
    QSignalSpy triggered(f.form->menuItem(item), &QAction::triggered);
    QSignalSpy keyPress(f.form->RichTextBox1, &RichTextBox::KeyPress);
    QTest::keyClick(f.form->RichTextBox1, keys.key(), keys.keyboardModifiers());
    // Exactly one trigger: the shortcut is neither lost nor handled twice.
    QCOMPARE(triggered.count(), 1);
    // A menu shortcut is the menu's, not a key press of the editing area.
    QCOMPARE(keyPress.count(), 0);
}

void MainWindowTest::toolbarButtons()
{
    FormFixture f;
    showAndActivate(*f.form);
    const QList<QToolButton*> buttons = ::toolbarButtons(*f.form);
    QCOMPARE(buttons.size(), 10);
    QStringList keys, captions;
    for (QToolButton* b : buttons) {
        keys << b->objectName();
        captions << b->text();
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // Looking a button up by its object name returns the same widget found through the
        // actions.
        QCOMPARE(f.form->Toolbar1->button(b->objectName()), b);
        QVERIFY(!b->icon().isNull());
        QVERIFY(!b->isCheckable());
    }
    QCOMPARE(keys, ButtonKeys);
    QCOMPARE(captions, ButtonCaptions);
    // Along the top, no separators, each button where the one before it ends.
    for (QAction* a : f.form->Toolbar1->actions())
        QVERIFY(!a->isSeparator());
    // QRect::right() is left + width - 1. A left edge one past the previous right edge therefore
    // means the buttons touch, with neither a gap nor an overlap.
    for (int i = 1; i < buttons.size(); ++i)
        QCOMPARE(buttons[i]->geometry().left(), buttons[i - 1]->geometry().right() + 1);
    QCOMPARE(f.form->toolBarArea(f.form->Toolbar1), Qt::TopToolBarArea);
    // The toolbar lies wholly above the central widget.
    QVERIFY(f.form->Toolbar1->geometry().bottom() < f.form->centralWidget()->geometry().top());
    // The image shows above the caption.
    QCOMPARE(f.form->Toolbar1->iconSize(), QSize(16, 16));
}

// A 600-twip toolbar of equal buttons about 510 x 540 twips, as close to that as their
// captions in the toolbar's font allow, and a 375-twip status bar.
void MainWindowTest::toolbarAndStatusBarSizes()
{
    FormFixture f;
    showAndActivate(*f.form);
    const QList<QToolButton*> buttons = ::toolbarButtons(*f.form);
    QCOMPARE(buttons.size(), 10);
    const QSize size = buttons.front()->size();
    const QFontMetrics metrics(buttons.front()->font());
    int widestCaption = 0;
    for (QToolButton* b : buttons) {
        QCOMPARE(b->size(), size);
        widestCaption = std::max(widestCaption, metrics.horizontalAdvance(b->text()));
    }
    qInfo("buttons %d x %d, toolbar %d high, status bar %d high", size.width(), size.height(),
          f.form->Toolbar1->height(), f.form->StatusBar1->height());
    // The twip targets are converted to pixels and rounded to the nearest whole pixel, as the
    // widgets are expected to do.
    const int width = int(std::lround(Twips::toPixelsX(510)));
    const int height = int(std::lround(Twips::toPixelsY(540)));
    // The image, a pixel's gap and the caption below it, with a pixel or two around.
    const int captionsNeed = widestCaption + 2;
    // Sixteen pixels of image, one pixel of gap and a line of caption text, plus four pixels of
    // margin.
    const int imageAndCaptionNeed = 16 + 1 + metrics.height() + 4;
    QVERIFY2(size.width() >= captionsNeed, "a caption is cut");
    QVERIFY2(size.height() >= imageAndCaptionNeed, "the caption is cut");
    // The width is the twip target unless a caption needs more. With a 34 pixel target and a 40
    // pixel widest caption, the expected width is 42.
    QCOMPARE(size.width(), std::max(width, captionsNeed));
    QCOMPARE(size.height(), std::max(height, imageAndCaptionNeed));
    // The toolbar is 600 twips high, or as high as a button if the button is taller.
    QCOMPARE(f.form->Toolbar1->height(), std::max(int(std::lround(Twips::toPixelsY(600))), size.height()));
    QCOMPARE(f.form->StatusBar1->height(), int(std::lround(Twips::toPixelsY(375))));
    // The buttons stand in the middle of the toolbar's height.
    for (QToolButton* b : buttons)
        QVERIFY(std::abs((f.form->Toolbar1->height() - b->height()) - 2 * b->y()) <= 1);
}

void MainWindowTest::toolbarShowsNoTooltips()
{
    FormFixture f;
    showAndActivate(*f.form);
    for (QToolButton* b : ::toolbarButtons(*f.form)) {
        QVERIFY(b->toolTip().isEmpty());
        const QPoint inside = b->rect().center();
        // A ToolTip help event, the one sent when the pointer rests on a widget, is delivered
        // directly. No tooltip may appear and its text must stay empty; the failing button's name
        // is printed.
        QHelpEvent rest(QEvent::ToolTip, inside, b->mapToGlobal(inside));
        QApplication::sendEvent(b, &rest);
        QVERIFY2(!QToolTip::isVisible(), qPrintable(b->objectName()));
        QVERIFY(QToolTip::text().isEmpty());
    }
}

void MainWindowTest::rightClickOffersNoMenuToHideTheToolbar_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("the menu bar, right of its entries") << "menu bar";
    QTest::newRow("the File entry of the menu bar") << "File";
    QTest::newRow("a toolbar button") << "bOpen";
}

// By default the click lands on the menu bar, five pixels in from its right end, beyond every
// entry.
void MainWindowTest::rightClickOffersNoMenuToHideTheToolbar()
{
    QFETCH(QString, where);
    FormFixture f;
    showAndActivate(*f.form);
    QMenuBar* bar = f.form->menuBar();
    QWidget* target = bar;
    QPoint at(bar->width() - 5, bar->height() / 2);
    if (where == QLatin1String("File")) {
        at = bar->actionGeometry(bar->actions().at(0)).center();
    } else if (where != QLatin1String("menu bar")) {
        target = f.form->Toolbar1->button(where);
        at = target->rect().center();
    }
    // Both a right-button click and an explicit context-menu event are sent, so the check holds
    // whichever of the two a context menu would follow.
    QTest::mouseClick(target, Qt::RightButton, {}, at);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &rightClick);
    QApplication::processEvents();
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY2(!popup, popup ? qPrintable(popup->metaObject()->className()) : "");
    QVERIFY(f.form->Toolbar1->isVisible());
    // QMainWindow normally builds a context menu from its toolbars and docks. Here none may be
    // built at all.
    QVERIFY(!f.form->createPopupMenu());
}

void MainWindowTest::toolbarImagesAreDrawnOnTheMaskColour()
{
    FormFixture f;
    // The image list holds ten images, numbered from 1 as toolbarImage numbers them.
    QCOMPARE(f.form->ImageList1.count(), 10);
    QSet<QByteArray> distinct;
    for (int i = 1; i <= 10; ++i) {
        const QImage drawn = Icons::toolbarImage(i);
        QCOMPARE(drawn.size(), QSize(16, 16));
        // The picture lies on light grey, which the image list makes transparent.
        QCOMPARE(drawn.pixel(0, 15), qRgb(192, 192, 192));
        // Each image-list icon is rendered back at 16 pixels and converted to ARGB32, so alpha can
        // be read pixel by pixel.
        const QImage shown = f.form->ImageList1.icon(i).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // A pixel is transparent in the shown image exactly where the drawn image has the
                // mask colour. Every other pixel is shown unchanged.
                const bool mask = drawn.pixel(x, y) == qRgb(192, 192, 192);
                QCOMPARE(qAlpha(shown.pixel(x, y)) == 0, mask);
                if (!mask) {
                    ++opaque;
                    QCOMPARE(shown.pixel(x, y), drawn.pixel(x, y));
                }
            }
        // At least twenty opaque pixels, so no image is empty or nearly so; the index of a failing
        // image is printed.
        QVERIFY2(opaque >= 20, qPrintable(QString::number(i)));
        // The raw bytes of each drawn image go into a set. Ten entries means no two images are
        // identical.
        distinct.insert(QByteArray(reinterpret_cast<const char*>(drawn.constBits()), drawn.sizeInBytes()));
    }
    QCOMPARE(distinct.size(), 10);
    // Indexes outside 1 to 10 give null images.
    QVERIFY(Icons::toolbarImage(0).isNull() && Icons::toolbarImage(11).isNull());
}

void MainWindowTest::statusBarPanels()
{
    FormFixture f;
    showAndActivate(*f.form);
    StatusBar* bar = f.form->StatusBar1;
    QCOMPARE(bar->panelCount(), 3);
    QCOMPARE(bar->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(bar->font().pointSizeF(), 9.75);
    QCOMPARE(bar->font().weight(), QFont::Normal);
    // Each panel is 2700 twips wide, converted and rounded.
    const int width = int(std::lround(Twips::toPixelsX(2700)));
    int right = -1;
    for (int i = 1; i <= 3; ++i) {
        // Panels are numbered from 1 and start with no text.
        QCOMPARE(bar->panelText(i), QString());
        auto* panel = bar->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i));
        QVERIFY(panel);
        QCOMPARE(panel->width(), width);
        QCOMPARE(panel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        // Each panel starts to the right of the one before it. right starts at -1, so the first
        // panel may stand at x = 0.
        QVERIFY(panel->x() > right); // left to right
        right = panel->geometry().right();
    }
    // A long text does not widen its panel.
    bar->setPanelText(1, QString(200, QLatin1Char('x')));
    QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("Panel1"))->width(), width);
    // statusBar() returns this very widget, so it is the window's own status bar and not an extra
    // one.
    QCOMPARE(f.form->statusBar(), bar);
}

void MainWindowTest::editorHasTheFocusAndTypesInItsFont()
{
    FormFixture f;
    showAndActivate(*f.form);
    QCOMPARE(QApplication::focusWidget(), f.form->RichTextBox1);
    QCOMPARE(f.form->RichTextBox1->Text(), QString());
    QTest::keyClicks(f.form->RichTextBox1, QStringLiteral("Hello"));
    QCOMPARE(f.form->RichTextBox1->Text(), QStringLiteral("Hello"));
    // charFormat() gives the format of the character just before the cursor, here the first "l" of
    // "Hello". It is therefore the font the typed text took.
    QTextCursor cursor(f.form->RichTextBox1->document());
    cursor.setPosition(3);
    const QFont typed = cursor.charFormat().font();
    // The first listed family is used, falling back to family() when the list is empty.
    QCOMPARE(typed.families().value(0, typed.family()), QStringLiteral("MS Sans Serif"));
    QCOMPARE(typed.pointSizeF(), 12.0);
    QCOMPARE(typed.bold(), false);
    QCOMPARE(typed.italic(), false);
}

void MainWindowTest::accessibleNames()
{
    FormFixture f;
    showAndActivate(*f.form);
    for (QToolButton* b : ::toolbarButtons(*f.form))
        QCOMPARE(accessibleText(b), b->text());

    QAccessibleInterface* barIface = QAccessible::queryAccessibleInterface(f.form->menuBar());
    QVERIFY(barIface);
    QStringList bar;
    // Bar entries are read without their "&", so "&File" is heard as "File".
    for (int i = 0; i < barIface->childCount(); ++i)
        bar << barIface->child(i)->text(QAccessible::Name);
    QCOMPARE(bar, (QStringList{"File", "Edit", "Search", "Options", "About", "Help"}));

    // The panels are labels that carry their text.
    f.form->StatusBar1->setPanelText(2, QStringLiteral("12/11/2026 15:04:55"));
    auto* panel = f.form->StatusBar1->findChild<QLabel*>(QStringLiteral("Panel2"));
    QCOMPARE(accessibleText(panel), QStringLiteral("12/11/2026 15:04:55"));
    QAccessibleInterface* panelIface = QAccessible::queryAccessibleInterface(panel);
    // The panel is announced as static text, not as something that can be edited.
    QCOMPARE(panelIface->role(), QAccessible::StaticText);

    // The editing area exposes its text.
    QTest::keyClicks(f.form->RichTextBox1, QStringLiteral("read me"));
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(f.form->RichTextBox1);
    QVERIFY(editor);
    // The editor must have some accessible name; its exact wording is not checked.
    QVERIFY(!editor->text(QAccessible::Name).isEmpty());
    QAccessibleTextInterface* text = editor->textInterface();
    QVERIFY(text);
    // The text interface reads back just the typed text, from 0 to its character count.
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("read me"));
    // The window's accessible name is its caption.
    QCOMPARE(accessibleText(f.form.get()), QStringLiteral("Corvana"));
}

// Made as small as the window system lets it be, the window still shows the whole
// toolbar, three lines of the editing area and the status bar.
void MainWindowTest::theSmallestWindowStillShowsThreeLines()
{
    FormFixture f;
    showAndActivate(*f.form);
    // Four lines, so the editor holds more than the three it must show.
    f.form->RichTextBox1->setText(QStringLiteral("one\ntwo\nthree\nfour"));
    // Asking for 1 x 1 requests less than any minimum size. The window system and the widgets'
    // minimum sizes decide the real size once processEvents applies the resize.
    f.form->resize(1, 1);
    QApplication::processEvents();
    const QSize size = f.form->size();
    qInfo("smallest window %d x %d", size.width(), size.height());
    QVERIFY(size.width() > 1 && size.height() > 1);

    RichTextBox* box = f.form->RichTextBox1;
    const QFontMetrics metrics(box->document()->defaultFont());
    // The viewport must be at least three line spacings high in the document's default font; on
    // failure its height is printed.
    QVERIFY2(box->viewport()->height() >= 3 * metrics.lineSpacing(),
             qPrintable(QStringLiteral("the editing area shows %1 pixels").arg(box->viewport()->height())));
    QVERIFY(box->isVisible());
    const QRect client = f.form->centralWidget()->geometry();
    // The box's geometry is relative to the central widget. It is moved by the client's top-left
    // into the window's coordinates before the containment check.
    QVERIFY(client.contains(box->geometry().translated(client.topLeft())));
    // Every button whole, none folded into an extension menu.
    for (QToolButton* b : ::toolbarButtons(*f.form)) {
        QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
        // Each button must end inside the toolbar's width; none is hidden or cut off at the edge.
        QVERIFY(b->geometry().right() < f.form->Toolbar1->width());
    }
    QVERIFY(f.form->Toolbar1->geometry().right() < size.width());
    QVERIFY(f.form->StatusBar1->isVisible());
    QCOMPARE(f.form->StatusBar1->height(), int(std::lround(Twips::toPixelsY(375))));
    QVERIFY(f.form->StatusBar1->geometry().bottom() < size.height());
    // The status bar stands below the central widget and ends inside the window.
    QVERIFY(f.form->StatusBar1->geometry().top() > client.bottom());
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
