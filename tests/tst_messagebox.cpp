// The real message boxes: what the user sees (text with its line breaks, title,
// buttons, icon), what each way of closing answers, and what a screen reader reads.
#include "platform/system/ModalHost.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// Registering these types lets the data columns below carry them and lets QFETCH read them back.
Q_DECLARE_METATYPE(MsgButtons)
Q_DECLARE_METATYPE(MsgIcon)
Q_DECLARE_METATYPE(MsgAnswer)

namespace {

// Records what the box showed while it was open, so the checks can run after messageBox has
// returned and the box is gone.
struct SeenBox {
    QString title, text, accessibleName, accessibleLabelName;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // standard buttons' texts, in the box's order
    // Left empty when the box has no default button; like the button texts, it has '&' removed.
    QString defaultButton;
    bool modal = false;
};

// Runs the box through the real host; `act` gets it once it is on the screen and
// closes it in some way.
MsgAnswer showAndAct(const MessageBoxRequest& request, SeenBox& seen, const std::function<void(QMessageBox&)>& act)
{
    QtModalHost host;
    // Declared after host, so it is destroyed first, and any single-shot still pending on it is
    // dropped with it.
    QObject guard; // no timer outlives this box
    // Captures itself by reference and schedules itself again every 10 ms until a visible modal
    // message box exists; then it records the box and hands it to act.
    std::function<void()> poll = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The first tick can come before the host has shown its box, so an absent or hidden box is
        // not yet a failure.
        if (!box || !box->isVisible()) {
            QTimer::singleShot(10, &guard, poll);
            return;
        }
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.modal = box->isModal();
        // Mnemonic markers are removed so that "&Yes" compares as "Yes".
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text().remove(QLatin1Char('&'));
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text().remove(QLatin1Char('&'));
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box))
            seen.accessibleName = iface->text(QAccessible::Name);
        // The label whose text equals the message is the one that carries it; its accessible name
        // is what a screen reader says for the message.
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == box->text())
                if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label))
                    seen.accessibleLabelName = iface->text(QAccessible::Name);
        // act must close the box, or messageBox never returns and the test hangs.
        act(*box);
    };
    // A 0 ms timer fires only once an event loop runs, which here is the one that messageBox runs
    // while the box is open.
    QTimer::singleShot(0, &guard, poll);
    return host.messageBox(nullptr, request);
}

} // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void whatTheBoxShows_data();
    void whatTheBoxShows();
    void answers_data();
    void answers();
    void ctrlCCopiesTheMessage();
    void enterAnswersNoWhereNoIsTheDefault();
};

void MessageBoxTest::whatTheBoxShows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<MsgIcon>("icon");
    QTest::addColumn<QString>("helpFile");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QStringList>("shownButtons");
    QTest::addColumn<QMessageBox::Icon>("shownIcon");

    // The request's carriage return must reach the box as a newline.
    QTest::newRow("error: CR starts a new line") << "Error #  53\rFile not found"
                                                 << "Error" << MsgButtons::OK << MsgIcon::None << ""
                                                 << "Error #  53\nFile not found"
                                                 << "Error" << QStringList{"OK"} << QMessageBox::NoIcon;
    // An empty title is replaced by the fixed title that this row expects.
    QTest::newRow("no title of its own") << "No File Selected"
                                         << "" << MsgButtons::OK << MsgIcon::None << ""
                                         << "No File Selected"
                                         << "Corvana" << QStringList{"OK"} << QMessageBox::NoIcon;
    QTest::newRow("prompt") << "Do You Want To Save The File"
                            << "Warning! Text Has Changed" << MsgButtons::YesNoCancel << MsgIcon::Exclamation << ""
                            << "Do You Want To Save The File"
                            << "Warning! Text Has Changed" << QStringList{"Yes", "No", "Cancel"}
                            << QMessageBox::Warning;
    // A help file adds a Help button after OK, and the path does not have to exist.
    QTest::newRow("help offered with a help file")
        << "Error #  57\rDevice I/O error"
        << "Corvana" << MsgButtons::OK << MsgIcon::None << "/nowhere/help.txt"
        << "Error #  57\nDevice I/O error"
        << "Corvana" << QStringList{"OK", "Help"} << QMessageBox::NoIcon;
}

void MessageBoxTest::whatTheBoxShows()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(MsgButtons, buttons);
    QFETCH(MsgIcon, icon);
    QFETCH(QString, helpFile);
    QFETCH(QString, shownText);
    QFETCH(QString, shownTitle);
    QFETCH(QStringList, shownButtons);
    QFETCH(QMessageBox::Icon, shownIcon);

    SeenBox seen;
    // Clicks Cancel when the box has one, otherwise OK. button() gives null for a button that is
    // absent, and buttons() never contains null, so the test picks OK.
    showAndAct({text, title, buttons, icon, helpFile, 7}, seen, [](QMessageBox& box) {
        box.button(box.buttons().contains(box.button(QMessageBox::Cancel)) ? QMessageBox::Cancel : QMessageBox::Ok)
            ->click();
    });
    QCOMPARE(seen.text, shownText);
    QCOMPARE(seen.title, shownTitle);
    QCOMPARE(seen.icon, shownIcon);
    QVERIFY(seen.modal);
    // Order is compared after sorting, because the box may lay out its buttons in an order of its
    // own.
    QStringList sortedSeen = seen.buttons, sortedExpected = shownButtons;
    sortedSeen.sort();
    sortedExpected.sort();
    QCOMPARE(sortedSeen, sortedExpected);
    // The first expected button, OK or Yes, must be the default.
    QCOMPARE(seen.defaultButton, shownButtons.first());
    // A screen reader reads the title and the message.
    QCOMPARE(seen.accessibleName, shownTitle);
    QCOMPARE(seen.accessibleLabelName, shownText);
}

void MessageBoxTest::answers_data()
{
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<int>("key"); // 0: the box's close button; -1: a click on No
    QTest::addColumn<MsgAnswer>("answer");
    // With only OK, Escape and closing the window also answer OK.
    QTest::newRow("OK by Enter") << MsgButtons::OK << int(Qt::Key_Return) << MsgAnswer::OK;
    QTest::newRow("OK by Escape") << MsgButtons::OK << int(Qt::Key_Escape) << MsgAnswer::OK;
    QTest::newRow("OK closed") << MsgButtons::OK << 0 << MsgAnswer::OK;
    QTest::newRow("Yes is the default") << MsgButtons::YesNoCancel << int(Qt::Key_Return) << MsgAnswer::Yes;
    // With Yes, No and Cancel, both Escape and closing answer Cancel.
    QTest::newRow("Escape is Cancel") << MsgButtons::YesNoCancel << int(Qt::Key_Escape) << MsgAnswer::Cancel;
    QTest::newRow("closed is Cancel") << MsgButtons::YesNoCancel << 0 << MsgAnswer::Cancel;
    QTest::newRow("No clicked") << MsgButtons::YesNoCancel << -1 << MsgAnswer::No;
}

void MessageBoxTest::answers()
{
    QFETCH(MsgButtons, buttons);
    QFETCH(int, key);
    QFETCH(MsgAnswer, answer);
    SeenBox seen;
    const MsgAnswer given =
        showAndAct({QStringLiteral("Question"), QStringLiteral("Title"), buttons, MsgIcon::None, {}, 0}, seen,
                   [key](QMessageBox& box) {
                       // key 0 closes the window, a negative key clicks No, and any other value is
                       // pressed as a key.
                       if (key == 0)
                           box.close();
                       else if (key < 0)
                           box.button(QMessageBox::No)->click();
                       else
                           QTest::keyClick(&box, Qt::Key(key));
                   });
    QCOMPARE(given, answer);
}

void MessageBoxTest::ctrlCCopiesTheMessage()
{
    // The clipboard is emptied first, so that text left in it cannot make the check pass.
    QGuiApplication::clipboard()->clear();
    SeenBox seen;
    showAndAct(
        {QStringLiteral("Error #  53\rFile not found"), QStringLiteral("Error"), MsgButtons::OK, MsgIcon::None, {}, 0},
        seen, [](QMessageBox& box) {
            // The Ctrl+C shortcut reaches the box only when the box is the active window.
            QApplication::setActiveWindow(&box);
            QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
            box.button(QMessageBox::Ok)->click();
        });
    // The copied message has its carriage return already turned into a newline.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Error #  53\nFile not found"));
}

// The questions before a file is lost: Enter, the key pressed without reading, keeps it.
void MessageBoxTest::enterAnswersNoWhereNoIsTheDefault()
{
    SeenBox seen;
    MessageBoxRequest question{QStringLiteral("Replace it?"), {}, MsgButtons::YesNo, MsgIcon::Exclamation, {}, 0};
    // The default is set after the aggregate initialization, which does not include it.
    question.defaultButton = MsgAnswer::No;
    const MsgAnswer given = showAndAct(question, seen, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    QCOMPARE(given, MsgAnswer::No);
    QCOMPARE(seen.defaultButton, QStringLiteral("No"));
    // Exclamation is shown as the Warning icon, and an empty title falls back to the default
    // title.
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.title, QStringLiteral("Corvana"));
}

// Creates the QApplication that the widgets, the clipboard and accessibility need.
QTEST_MAIN(MessageBoxTest)
#include "tst_messagebox.moc"
