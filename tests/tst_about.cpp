// The about dialog: its layout, the version information it shows, the keys that close
// it and those that don't, and that each showing starts afresh.
#include "FormFixture.h"

#include "platform/richtext/RichTextBox.h"
#include "platform/system/Twips.h"
#include "ui/frmAbout.h"

#include "VersionInfo.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// Each of the four twip values is rounded on its own, so the width is not derived from rounded
// edges.
QRect pixels(double left, double top, double width, double height)
{
    return QRect(int(std::lround(Twips::toPixelsX(left))), int(std::lround(Twips::toPixelsY(top))),
                 int(std::lround(Twips::toPixelsX(width))), int(std::lround(Twips::toPixelsY(height))));
}

// The company name keeps its surrounding blanks and the notes hold two lines, the first long
// enough to wrap; tests compare against these exact values.
VersionInformation sample()
{
    VersionInformation info;
    info.major = 2;
    info.minor = 10;
    info.revision = 0;
    info.CompanyName = QStringLiteral("  Example Makers  ");
    info.LegalCopyright = QStringLiteral("Copyright 2026 Example Makers");
    info.LegalTrademarks = QStringLiteral("No marks");
    info.Comments = QStringLiteral("First line of the notes, long enough to wrap in its box.\nSecond line.");
    return info;
}

// Shows the dialog modally through the real host; `act` runs once it is on the screen
// with the focus where painting put it. Returns whether the dialog was still open
// after `act`, then closes it if so. A dialog that never gets there fails the test
// rather than hanging it.
bool showModally(frmAbout& dialog, const std::function<void(frmAbout&)>& act)
{
    bool stillOpen = false;
    int tries = 0;
    QObject guard; // timers still pending when the dialog closes die with it
    // poll re-arms itself every 10 ms until the dialog is visible with the focus on cmdOK, giving
    // up after 500 tries, about five seconds.
    std::function<void()> poll = [&] {
        if (!dialog.isVisible() || dialog.focusWidget() != dialog.cmdOK) {
            if (++tries < 500) {
                QTimer::singleShot(10, &guard, poll);
            } else {
                // The failure is recorded, then Ok is clicked so execDialog returns instead of
                // blocking the test.
                QTest::qFail("the dialog never showed with the focus on cmdOK", __FILE__, __LINE__);
                dialog.cmdOK->click();
            }
            return;
        }
        // The dialog is made the active window so that focus changes and key clicks in act behave
        // as they would for a user.
        QApplication::setActiveWindow(&dialog);
        act(dialog);
        // The check waits 50 ms after act, so that a close triggered by a key has hidden the
        // dialog by the time stillOpen is read.
        QTimer::singleShot(50, &guard, [&] {
            stillOpen = dialog.isVisible();
            if (stillOpen)
                dialog.cmdOK->click();
        });
    };
    // Queued before execDialog starts, so the dialog's event loop is what runs the first poll.
    QTimer::singleShot(0, &guard, poll);
    // A real modal host rather than the scripted one, so the dialog truly runs modally and
    // receives keys.
    QtModalHost host;
    host.execDialog(dialog);
    return stillOpen;
}

} // namespace

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    void versionText_data();
    void versionText();
    void windowAndControls_data();
    void windowAndControls();
    void showsTheInformationAsItIs();
    void showsTheBuiltInInformation();
    void tabOrder();
    void keysOnTheDialog_data();
    void keysOnTheDialog();
    void onlyTheOtherBoxesAcceptTyping();
    void eachShowingStartsAfreshAndChangesNothing();
    void accessibleNames();
    void theCopyrightLineShowsWhole_data();
    void theCopyrightLineShowsWhole();
};

void AboutTest::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.0.16") << 1 << 0 << 16 << "1.0.16";
    QTest::newRow("2.10.0") << 2 << 10 << 0 << "2.10.0";
    QTest::newRow("zeros") << 0 << 0 << 0 << "0.0.0";
    // Each part is a 16-bit unsigned value, so 65535 is the largest each can hold.
    QTest::newRow("largest") << 65535 << 65535 << 65535 << "65535.65535.65535";
}

void AboutTest::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, text);
    // Checks the free function first, then that the dialog's version box shows the same text.
    QCOMPARE(::versionText(std::uint16_t(major), std::uint16_t(minor), std::uint16_t(revision)), text);
    VersionInformation info;
    info.major = std::uint16_t(major);
    info.minor = std::uint16_t(minor);
    info.revision = std::uint16_t(revision);
    frmAbout dialog(info, nullptr);
    QCOMPARE(dialog.txtVersion->text(), text);
}

void AboutTest::windowAndControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    // Expected rectangles are given in twips as left, top, width, height and converted by pixels.
    QTest::newRow("Label1") << "Label1"
                            << "Author:" << pixels(120, 240, 615, 255);
    QTest::newRow("txtCompanyName") << "txtCompanyName"
                                    << "" << pixels(960, 240, 3135, 285);
    QTest::newRow("Label2") << "Label2"
                            << "Version" << pixels(120, 1320, 735, 255);
    QTest::newRow("txtCopyright") << "txtCopyright"
                                  << "" << pixels(960, 600, 3135, 285);
    QTest::newRow("txtTrademarks") << "txtTrademarks"
                                   << "" << pixels(960, 960, 3135, 285);
    QTest::newRow("txtComments") << "txtComments"
                                 << "" << pixels(960, 1800, 3015, 495);
    QTest::newRow("txtVersion") << "txtVersion"
                                << "" << pixels(960, 1320, 1215, 285);
    QTest::newRow("Label3") << "Label3"
                            << "Notes" << pixels(120, 1920, 615, 255);
    QTest::newRow("cmdOK") << "cmdOK"
                           << "&Ok" << pixels(2040, 2640, 735, 375);
}

void AboutTest::windowAndControls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);

    frmAbout dialog(sample(), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About Corvana"));
    QCOMPARE(dialog.geometry(), pixels(2130, 2670, 4980, 3060)); // the client area on the screen
    // Equal minimum and maximum sizes keep the dialog from being resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.autoFillBackground());
    QCOMPARE(dialog.palette().color(QPalette::Window), QColor(192, 192, 192));
    // Ok is neither default nor auto-default, which is why Enter in a text box leaves the dialog
    // open in keysOnTheDialog.
    QVERIFY(!dialog.cmdOK->isDefault() && !dialog.cmdOK->autoDefault());

    auto* control = dialog.findChild<QWidget*>(name);
    QVERIFY(control);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        // Wider than laid out only where the caption needs it.
        QCOMPARE(
            label->geometry(),
            QRect(geometry.topLeft(), QSize(std::max(geometry.width(), label->sizeHint().width()), geometry.height())));
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    // No control has a font of its own.
    QVERIFY(!control->testAttribute(Qt::WA_SetFont));
}

void AboutTest::showsTheInformationAsItIs()
{
    const VersionInformation info = sample();
    frmAbout dialog(info, nullptr);
    QCOMPARE(dialog.txtCompanyName->text(), info.CompanyName); // blanks and all
    QCOMPARE(dialog.txtCopyright->text(), info.LegalCopyright);
    QCOMPARE(dialog.txtTrademarks->text(), info.LegalTrademarks);
    QCOMPARE(dialog.txtComments->toPlainText(), info.Comments);
    QCOMPARE(dialog.txtVersion->text(), QStringLiteral("2.10.0"));
    // A text too long for its single-line box shows its start.
    QCOMPARE(dialog.txtCopyright->cursorPosition(), 0);
    // The notes wrap at the widget's width, so the long first line breaks inside its box.
    QCOMPARE(dialog.txtComments->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // A default VersionInformation gives empty boxes and version 0.0.0.
    frmAbout empty(VersionInformation{}, nullptr);
    QCOMPARE(empty.txtCompanyName->text(), QString());
    QCOMPARE(empty.txtComments->toPlainText(), QString());
    QCOMPARE(empty.txtVersion->text(), QStringLiteral("0.0.0"));
}

void AboutTest::showsTheBuiltInInformation()
{
    const VersionInformation built = programVersionInformation();
    QVERIFY(!built.CompanyName.isEmpty() && !built.LegalCopyright.isEmpty() && !built.FileDescription.isEmpty());
    // Built without arguments, the dialog shows the program's built-in information.
    frmAbout dialog;
    QCOMPARE(dialog.txtCompanyName->text(), built.CompanyName);
    QCOMPARE(dialog.txtComments->toPlainText(), built.Comments);
    QCOMPARE(dialog.txtVersion->text(), ::versionText(built.major, built.minor, built.revision));
    // The numbers are the project's version.
    QCOMPARE(QStringLiteral("%1.%2.%3").arg(built.major).arg(built.minor).arg(built.revision),
             QStringLiteral(CORVANA_PROJECT_VERSION));
}

void AboutTest::tabOrder()
{
    frmAbout dialog(sample(), nullptr);
    QStringList order;
    showModally(dialog, [&](frmAbout& d) {
        // Six Tabs starting from cmdOK pass through every box and return to cmdOK; the labels take
        // no focus, so they are skipped.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            order << d.focusWidget()->objectName();
        }
    });
    QCOMPARE(order,
             (QStringList{"txtCompanyName", "txtCopyright", "txtTrademarks", "txtComments", "txtVersion", "cmdOK"}));
}

void AboutTest::keysOnTheDialog_data()
{
    QTest::addColumn<QString>("focus"); // where the key is pressed
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Enter on Ok") << "cmdOK" << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter on Ok") << "cmdOK" << int(Qt::Key_Enter) << true;
    QTest::newRow("Space on Ok") << "cmdOK" << int(Qt::Key_Space) << true;
    QTest::newRow("Escape on Ok") << "cmdOK" << int(Qt::Key_Escape) << true;
    // Enter closes only when pressed on Ok, while Escape closes from any focus.
    QTest::newRow("Enter in a text box: no default button") << "txtCopyright" << int(Qt::Key_Return) << false;
    QTest::newRow("Escape in a text box") << "txtCopyright" << int(Qt::Key_Escape) << true;
    QTest::newRow("Escape in the notes") << "txtComments" << int(Qt::Key_Escape) << true;
}

void AboutTest::keysOnTheDialog()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    frmAbout dialog(sample(), nullptr);
    const bool stillOpen = showModally(dialog, [&](frmAbout& d) {
        auto* target = d.findChild<QWidget*>(focus);
        // A mouse focus reason moves the focus without the select-all that a Tab focus gives a
        // line edit.
        target->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(target, Qt::Key(key));
    });
    QCOMPARE(stillOpen, !closes);
}

void AboutTest::onlyTheOtherBoxesAcceptTyping()
{
    frmAbout dialog(sample(), nullptr);
    QString company, copyright, comments;
    showModally(dialog, [&](frmAbout& d) {
        for (QWidget* box : {static_cast<QWidget*>(d.txtCompanyName), static_cast<QWidget*>(d.txtCopyright),
                             static_cast<QWidget*>(d.txtComments)}) {
            box->setFocus(Qt::MouseFocusReason);
            // Pressing Ctrl+End and then End leaves the caret at the very end in both a line edit
            // and the notes, so the typed '!' lands after the last character.
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier); // the end of the notes
            QTest::keyClick(box, Qt::Key_End);                      // the end of a line
            QTest::keyClicks(box, QStringLiteral("!"));
        }
        company = d.txtCompanyName->text();
        copyright = d.txtCopyright->text();
        comments = d.txtComments->toPlainText();
    });
    QCOMPARE(company, sample().CompanyName);
    QCOMPARE(copyright, sample().LegalCopyright + QLatin1Char('!'));
    QCOMPARE(comments, sample().Comments + QLatin1Char('!'));
}

void AboutTest::eachShowingStartsAfreshAndChangesNothing()
{
    FormFixture f;
    // The editor and application state are set beforehand so that the end of the test can check
    // the dialog left them alone.
    f.form->RichTextBox1->setText(QStringLiteral("some text"));
    f.form->RichTextBox1->setSelStart(2);
    f.form->RichTextBox1->setSelLength(3);
    App.TextChanged = true;
    App.CurrentFileName = QStringLiteral("/tmp/some.txt");
    const VersionInformation built = programVersionInformation();

    QStringList seen;
    // The scripted host is given one action for each of the two showings below: the first
    // overwrites two boxes and closes with Ok, the second records what it finds.
    f.host.dialogActions.push_back([&](QDialog& d) {
        auto& about = dynamic_cast<frmAbout&>(d);
        QVERIFY(about.isModal());
        about.txtCopyright->setText(QStringLiteral("typed over"));
        about.txtComments->setPlainText(QStringLiteral("typed over"));
        about.cmdOK->click();
    });
    f.host.dialogActions.push_back([&](QDialog& d) {
        auto& about = dynamic_cast<frmAbout&>(d);
        seen << about.txtCopyright->text() << about.txtComments->toPlainText();
        about.close(); // through the window's frame: the same as Ok
    });
    f.form->About();
    f.form->About();
    QCOMPARE(f.host.shownDialogs, (std::vector<QString>{"frmAbout", "frmAbout"}));
    // The second showing has the built-in lines, not the first showing's edits, so each showing
    // builds its dialog anew.
    QCOMPARE(seen, (QStringList{built.LegalCopyright, built.Comments}));
    QVERIFY(!f.form->findChild<frmAbout*>()); // nothing kept between showings
    QCOMPARE(f.form->RichTextBox1->Text(), QStringLiteral("some text"));
    QCOMPARE(f.form->RichTextBox1->SelStart(), 2);
    QCOMPARE(f.form->RichTextBox1->SelLength(), 3);
    QCOMPARE(App.TextChanged, true);
    QCOMPARE(App.CurrentFileName, QStringLiteral("/tmp/some.txt"));
    // unexpected collects anything the scripted host met that it did not expect; its entries
    // become the failure message.
    QVERIFY2(f.host.unexpected.isEmpty(), qPrintable(f.host.unexpected.join(", ")));
}

void AboutTest::accessibleNames()
{
    frmAbout dialog(sample(), nullptr);
    auto name = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
    QCOMPARE(name(&dialog), QStringLiteral("About Corvana"));
    QCOMPARE(name(dialog.cmdOK), QStringLiteral("Ok"));
    QCOMPARE(name(dialog.Label1), QStringLiteral("Author:"));
    QCOMPARE(name(dialog.txtCompanyName), QStringLiteral("Author"));
    QCOMPARE(name(dialog.txtVersion), QStringLiteral("Version"));
    QCOMPARE(name(dialog.txtComments), QStringLiteral("Notes"));
    QAccessibleInterface* version = QAccessible::queryAccessibleInterface(dialog.txtVersion);
    // The version box also reports its text as its accessible value.
    QCOMPARE(version->text(QAccessible::Value), QStringLiteral("2.10.0"));
}

void AboutTest::theCopyrightLineShowsWhole_data()
{
    QTest::addColumn<QString>("copyright"); // "" for the built-in line
    QTest::newRow("the built-in line") << "";
    QTest::newRow("a short line") << "(C) Example";
    QTest::newRow("a long line") << "Copyright (C) 2019, 2020, 2021, 2022, 2023, 2024, 2025, 2026 Example Makers";
}

// At the dialog's default font the copyright line is not cut: nothing of it scrolls out
// of its box, and the box stands whole inside the dialog.
void AboutTest::theCopyrightLineShowsWhole()
{
    QFETCH(QString, copyright);
    VersionInformation info = programVersionInformation();
    if (!copyright.isEmpty())
        info.LegalCopyright = copyright;
    frmAbout dialog(info, nullptr);
    // The dialog is shown and exposed so the line edit has its real size and font for the
    // measurements below.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* box = dialog.txtCopyright;
    const QString text = box->text();
    QCOMPARE(text, info.LegalCopyright);
    // Painting scrolls a line edit's text to keep the caret in view.
    box->setCursorPosition(int(text.size()));
    // grab paints the box, and painting updates its scroll offset for the caret just set.
    box->grab();
    const QRect atEnd = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    box->setCursorPosition(0);
    box->grab();
    const QRect atStart = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // If the gap between the caret at the start and the caret at the end equals the text's full
    // advance, nothing scrolled; scrolling at the end would shrink the gap by the amount scrolled.
    QCOMPARE(atEnd.center().x() - atStart.center().x(), box->fontMetrics().horizontalAdvance(text));
    // The caret after the last character stands inside the box's frame.
    QVERIFY2(atEnd.center().x() < box->width() - 2,
             qPrintable(QStringLiteral("caret at %1, box %2 wide").arg(atEnd.center().x()).arg(box->width())));
    // right() is inclusive, so being less than the width keeps the box inside the dialog.
    QVERIFY(box->geometry().right() < dialog.width());
    // The box stays at its laid-out spot and may only grow wider than laid out.
    QCOMPARE(box->geometry().topLeft(), pixels(960, 600, 3135, 285).topLeft());
    QVERIFY(box->width() >= pixels(960, 600, 3135, 285).width());
    QVERIFY(!box->testAttribute(Qt::WA_SetFont));
    QVERIFY(dialog.cmdOK->geometry().right() < dialog.width());
}

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
