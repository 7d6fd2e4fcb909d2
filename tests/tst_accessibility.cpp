// The editing control as a screen reader reads it, through Qt's accessibility
// interfaces on the real control: its text (no frame marks, offsets that agree across
// every text method), the document's tables, pictures and links as objects of their
// own, the events of typing and of moving the caret, and following a link with
// Ctrl+click.
#include "FormFixture.h"
#include "MissingInCi.h"
#include "platform/accessibility/AccessibleEditor.h"
#include "platform/accessibility/DocumentText.h"
#include "platform/richtext/DocumentLayout.h"
#include "platform/richtext/RichTextBox.h"
#include "ui/Form1.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Reads the shared structure fixture; if the file cannot be opened it returns empty bytes, so the
// tests that load it fail on their text comparisons instead of here.
QByteArray fixture()
{
    QFile file(QStringLiteral(CORVANA_FIXTURES "/rtf/accessible/structure.rtf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The fixture's text as the accessible text interface must give it: each paragraph end and each
// table row end is a line feed, cells are parted by tabs, and the picture is one object
// replacement character. Offsets below are indexes into this string. For example, "table." starts
// at 11, "Amount" at 23, "done" at 41 and "the report" at 50.
const QString WholeText = QStringLiteral("Before the table.\nName\tAmount\tNote\nTotal\tdone\n"
                                         "See the report or the script.\nA \uFFFC square.");

QString corpusDir()
{
    // The clone's parent holds the shared folder, as for the real-world tests.
    const QString given = qEnvironmentVariable("CORVANA_RTF_DEV");
    // The environment variable wins when it is set; otherwise the path is built from the fixture
    // folder, three levels up.
    return given.isEmpty() ? QStringLiteral(CORVANA_FIXTURES "/../../../shared/rtf-dev/files") : given;
}

// What the accessibility events said, in order.
struct Heard {
    QAccessible::Event type;
    QAccessible::Role role;
    int position = -1; // the caret's, or where text changed
    QString text;      // inserted
    QString name;      // of the object it came from, then
};
// Copies what a test checks out of an event when it is announced, because the source's name can
// change afterwards, as typing into a cell does. The editor itself, the editable text, gets no
// name, so its events match a Heard whose name is empty.
Heard heardOf(QAccessibleEvent& event)
{
    QAccessibleInterface* iface = event.accessibleInterface();
    Heard h{event.type(), iface ? iface->role() : QAccessible::NoRole, -1, {}, {}};
    if (iface && iface->role() != QAccessible::EditableText)
        h.name = iface->text(QAccessible::Name);
    // Each event type is cast to the Qt event class that carries its offset. TextUpdated carries
    // inserted text just as TextInserted does. Every other type keeps position -1 and empty text.
    if (event.type() == QAccessible::TextCaretMoved) {
        h.position = static_cast<QAccessibleTextCursorEvent&>(event).cursorPosition();
    } else if (event.type() == QAccessible::TextInserted) {
        h.position = static_cast<QAccessibleTextInsertEvent&>(event).changePosition();
        h.text = static_cast<QAccessibleTextInsertEvent&>(event).textInserted();
    } else if (event.type() == QAccessible::TextUpdated) {
        h.position = static_cast<QAccessibleTextUpdateEvent&>(event).changePosition();
        h.text = static_cast<QAccessibleTextUpdateEvent&>(event).textInserted();
    }
    return h;
}

// Opens what the control hands to the desktop, for the schemes a test names.
class Desktop : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls the slot named "open" by that name for each URL with one of these
    // schemes, instead of opening it, so open must stay a slot with this signature.
    explicit Desktop(const QStringList& schemes) : schemes_(schemes)
    {
        for (const QString& s : schemes_)
            QDesktopServices::setUrlHandler(s, this, "open");
    }
    // Removing the handlers when the Desktop leaves scope keeps one test's capture from catching
    // URLs opened by a later test.
    ~Desktop() override
    {
        for (const QString& s : schemes_)
            QDesktopServices::unsetUrlHandler(s);
    }
    // Every URL handed over, in order. Tests compare the whole list, so an extra or repeated open
    // fails.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }

private:
    QStringList schemes_;
};

} // namespace

// Each test gets a fresh RichTextBox from init, loaded with the fixture and shown, and drives it
// through the accessibility interfaces Qt returns for it.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textHasNoFrameMarks();
    void textAround_data();
    void textAround();
    void caretAndSelectionAgree();
    void tableIsAnAccessibleTable();
    void linkInACellIsTheCellsChild();
    void pictureIsAnImageNamedByItsText_data();
    void pictureIsAnImageNamedByItsText();
    void linkIsALinkThatOpens();
    void eventsComeFromTheCell();
    void ctrlClickOpensALink_data();
    void ctrlClickOpensALink();
    void corpusTextHasNoNonCharacter();

private:
    QAccessibleInterface* editor() const { return QAccessible::queryAccessibleInterface(box_); }
    QAccessibleInterface* childOf(QAccessibleInterface* parent, QAccessible::Role role, int nth = 0) const;
    // Gives the first occurrence in WholeText, or -1 when the text is absent, so test data names
    // text whose first occurrence is the one meant.
    int offsetOf(const QString& text) const { return WholeText.indexOf(text); }

    // Owned by the test: created in init and deleted in cleanup.
    RichTextBox* box_ = nullptr;
};

// The box is sized, shown and waited on until exposed, because character, cell and image
// rectangles only mean something once the control is laid out on screen.
void TestAccessibility::init()
{
    box_ = new RichTextBox;
    box_->resize(640, 480);
    box_->setTextRTF(fixture());
    box_->show();
    QVERIFY(QTest::qWaitForWindowExposed(box_));
}

void TestAccessibility::cleanup()
{
    delete box_;
    box_ = nullptr;
}

QAccessibleInterface* TestAccessibility::childOf(QAccessibleInterface* parent, QAccessible::Role role, int nth) const
{
    // nth counts matches of the role, not children. With nth 1, the first match only takes nth
    // from 1 to 0, and the second match is returned. A null parent, or too few matches, gives
    // null.
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        QAccessibleInterface* c = parent->child(i);
        if (c && c->role() == role && nth-- == 0)
            return c;
    }
    return nullptr;
}

void TestAccessibility::textHasNoFrameMarks()
{
    QAccessibleTextInterface* text = editor()->textInterface();
    QVERIFY(text);
    // The accessible character count must equal the box's own length, so an offset means the same
    // in both.
    QCOMPARE(text->characterCount(), box_->TextLength());
    const QString all = text->text(0, text->characterCount());
    QCOMPARE(all, WholeText);
    QVERIFY(!accessibility::hasNonCharacter(all));
    // The one object character is the picture's, with an image behind it.
    QCOMPARE(all.count(QChar::ObjectReplacementCharacter), 1);
    QVERIFY(childOf(editor(), QAccessible::Graphic));
    // Any stretch of it, worked out alone (as the text events do), is the same text.
    const QTextDocument& doc = *box_->document();
    // Each single character is worked out on its own and must equal the same character cut from
    // the whole text, so no offset shifts inside the table or around the picture.
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(accessibility::documentText(doc, i, i + 1), all.mid(i, 1));
    // The range 10 to 40 starts in the first paragraph and ends after "Total" in the table's
    // second row, so it crosses the seam between paragraph and table.
    QCOMPARE(accessibility::documentText(doc, 10, 40), all.mid(10, 30));
    QCOMPARE(accessibility::documentText(doc, 0, box_->TextLength()), all);
}

void TestAccessibility::textAround_data()
{
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("at"); // the offset is that of this text's first character
    QTest::addColumn<int>("shift");  // ... plus this
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("here");
    QTest::addColumn<QString>("after");
    const int ch = QAccessible::CharBoundary, word = QAccessible::WordBoundary, line = QAccessible::LineBoundary;
    QTest::newRow("character in a paragraph") << ch << "table." << 0 << " "
                                              << "t"
                                              << "a";
    QTest::newRow("character before a table") << ch << "\nName" << 0 << "."
                                              << "\n"
                                              << "N";
    QTest::newRow("character between cells") << ch << "\tAmount" << 0 << "e"
                                             << "\t"
                                             << "A";
    QTest::newRow("character at a row's end") << ch << "\nTotal" << 0 << "e"
                                              << "\n"
                                              << "T";
    QTest::newRow("the picture") << ch << "\uFFFC" << 0 << " "
                                 << "\uFFFC"
                                 << " ";
    // With "Amount" at 23 and shift 2, the offset is 25, inside the word. The word around it is
    // the whole cell text, and the tabs on either side are the words before and after.
    QTest::newRow("word in a cell") << word << "Amount" << 2 << "\t"
                                    << "Amount"
                                    << "\t";
    QTest::newRow("word in a merged cell") << word << "Total" << 0 << "\n"
                                           << "Total"
                                           << "\t";
    QTest::newRow("word of a link") << word << "report" << 1 << " "
                                    << "report"
                                    << " ";
    // Offset 3 lies in the first paragraph, which has no line before it, so before is empty. The
    // next line is the first header cell with its tab.
    QTest::newRow("line before the table") << line << "Before" << 3 << ""
                                           << "Before the table.\n"
                                           << "Name\t";
    // Inside the table each cell is a line of its own, ending in its tab or, for a row's last
    // cell, its line feed.
    QTest::newRow("line of a header cell") << line << "Amount" << 0 << "Name\t"
                                           << "Amount\t"
                                           << "Note\n";
    QTest::newRow("line of a row's last cell") << line << "Note" << 1 << "Amount\t"
                                               << "Note\n"
                                               << "Total\t";
    QTest::newRow("line of the table's last cell") << line << "done" << 0 << "Total\t"
                                                   << "done\n"
                                                   << "See the report or the script.\n";
    QTest::newRow("line after the table") << line << "See" << 0 << "done\n"
                                          << "See the report or the script.\n"
                                          << "A \uFFFC square.";
}

void TestAccessibility::textAround()
{
    QFETCH(int, boundary);
    QFETCH(QString, at);
    QFETCH(int, shift);
    QFETCH(QString, before);
    QFETCH(QString, here);
    QFETCH(QString, after);
    QAccessibleTextInterface* text = editor()->textInterface();
    // If at is missing, indexOf gives -1 and the offset becomes shift - 1, which the next check
    // catches before the interface is asked about a wrong offset.
    const int offset = offsetOf(at) + shift;
    QVERIFY(offset >= shift);
    const auto type = QAccessible::TextBoundaryType(boundary);
    // Starting at -2 means an end that textAtOffset leaves untouched fails the range check below.
    int start = -2, end = -2;
    QCOMPARE(text->textAtOffset(offset, type, &start, &end), here);
    QVERIFY(start <= offset && offset < end);
    QCOMPARE(text->text(start, end), here);
    const QString b = text->textBeforeOffset(offset, type, &start, &end);
    QCOMPARE(b, before);
    // Only a non-empty answer has a range to read back; at the start of the document there is no
    // text before.
    if (!b.isEmpty())
        QCOMPARE(text->text(start, end), before);
    const QString a = text->textAfterOffset(offset, type, &start, &end);
    QCOMPARE(a, after);
    QCOMPARE(text->text(start, end), after);
}

void TestAccessibility::caretAndSelectionAgree()
{
    QAccessibleTextInterface* text = editor()->textInterface();
    // Offsets are the caret's positions.
    const int done = offsetOf(QStringLiteral("done"));
    // Offset 41, the start of "done" in the table's last cell, must put the box's caret at that
    // same position, inside a table.
    text->setCursorPosition(done);
    QCOMPARE(box_->textCursor().position(), done);
    QCOMPARE(text->cursorPosition(), done);
    QVERIFY(box_->textCursor().currentTable());
    // Selecting 50 to 60 through the interface must select exactly the link's words in the box.
    text->setSelection(0, offsetOf(QStringLiteral("the report")), offsetOf(QStringLiteral(" or the")));
    QCOMPARE(box_->SelText(), QStringLiteral("the report"));
    QCOMPARE(text->selectionCount(), 1);
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end), QStringLiteral("the report"));
    // A point on a character is that character's offset.
    const int t = offsetOf(QStringLiteral("table."));
    const QRect r = text->characterRect(t);
    QVERIFY(r.width() > 0 && r.height() > 0);
    // A point a quarter of a width left of the centre is still inside the character at 11, so it
    // must map back to 11 and not to a neighbour.
    QCOMPARE(text->offsetAtPoint(r.center() - QPoint(r.width() / 4, 0)), t);
    QVERIFY(text->characterRect(t + 1).left() >= r.right());
    const QString attributes = text->attributes(t, &start, &end);
    // The attributes at 11 must name the 12-point size, and the range returned with them must
    // contain the offset asked about.
    QVERIFY2(attributes.contains(QLatin1String("font-size:12pt")), qPrintable(attributes));
    QVERIFY(start <= t && t < end);
}

void TestAccessibility::tableIsAnAccessibleTable()
{
    QAccessibleInterface* table = childOf(editor(), QAccessible::Table);
    QVERIFY(table);
    QCOMPARE(editor()->indexOfChild(table), 0);
    QCOMPARE(table->parent(), editor());
    QAccessibleTableInterface* t = table->tableInterface();
    QVERIFY(t);
    // Two rows of three columns give six positions but only five children, because the second
    // row's first cell spans two columns; both of its positions return the same interface.
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(t->columnCount(), 3);
    QCOMPARE(table->childCount(), 5); // one cell covers two
    QAccessibleInterface* merged = t->cellAt(1, 0);
    QVERIFY(merged);
    QCOMPARE(t->cellAt(1, 1), merged);
    QCOMPARE(merged->tableCellInterface()->columnExtent(), 2);
    QCOMPARE(merged->tableCellInterface()->rowExtent(), 1);
    QCOMPARE(merged->role(), QAccessible::Cell);
    QCOMPARE(merged->text(QAccessible::Name), QStringLiteral("Total"));
    QCOMPARE(merged->textInterface()->text(0, -1), QStringLiteral("Total"));
    QCOMPARE(merged->parent(), table);
    QAccessibleInterface* note = t->cellAt(1, 2);
    QCOMPARE(note->tableCellInterface()->columnIndex(), 2);
    // The \trhdr row heads the columns.
    QCOMPARE(t->cellAt(0, 1)->role(), QAccessible::ColumnHeader);
    // The first row is a header row in the RTF, so its cells take the column-header role and
    // describe their columns; the merged cell's header is the first column's.
    QCOMPARE(t->columnDescription(2), QStringLiteral("Note"));
    const QList<QAccessibleInterface*> headers = note->tableCellInterface()->columnHeaderCells();
    QCOMPARE(headers.size(), 1);
    QCOMPARE(headers[0], t->cellAt(0, 2));
    QCOMPARE(t->cellAt(1, 0)->tableCellInterface()->columnHeaderCells().value(0), t->cellAt(0, 0));
    // Each cell has a box inside the table's, and its text is inside its box.
    const QRect all = table->rect();
    QVERIFY(all.isValid());
    // For every cell, its box lies inside the table's, and its first character lies inside its own
    // box. Its index also agrees with child(i), and a hit test at its centre finds it again.
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface* cell = table->child(i);
        QVERIFY(all.contains(cell->rect()));
        QVERIFY(cell->rect().contains(cell->textInterface()->characterRect(0).center()));
        QCOMPARE(table->indexOfChild(cell), i);
        QCOMPARE(table->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    }
    // The merged cell covers two columns, so it must be wider than the single note cell.
    QVERIFY(merged->rect().width() > note->rect().width());
}

void TestAccessibility::linkInACellIsTheCellsChild()
{
    // Loads a two-cell table whose second cell holds a link. Only the field's result text,
    // "there", appears in the text.
    box_->setTextRTF(
        QByteArray("{\\rtf1 top\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell go "
                   "{\\field{\\*\\fldinst HYPERLINK \"https://example.org\"}{\\fldrslt there}}\\cell\\row\\pard "
                   "end\\par}"));
    QCOMPARE(editor()->textInterface()->text(0, -1), QStringLiteral("top\none\tgo there\nend"));
    QCOMPARE(editor()->childCount(), 1); // the table alone: the link is in it
    QAccessibleInterface* cell = childOf(editor(), QAccessible::Table)->tableInterface()->cellAt(0, 1);
    QVERIFY(cell);
    QCOMPARE(cell->childCount(), 1);
    QAccessibleInterface* link = cell->child(0);
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->parent(), cell);
    QCOMPARE(cell->indexOfChild(link), 0);
    // Its offsets are the cell's.
    QCOMPARE(link->hyperlinkInterface()->startIndex(), 3);
    QCOMPARE(link->hyperlinkInterface()->endIndex(), 8);
    QCOMPARE(cell->textInterface()->text(3, 8), QStringLiteral("there"));
}

void TestAccessibility::pictureIsAnImageNamedByItsText_data()
{
    // Each row replaces the picture's shape properties. A description wins over a name, a name is
    // used when it stands alone, and with neither the image is called "Picture".
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("name");
    QTest::newRow("description") << QByteArray(
                                        "{\\sp{\\sn wzName}{\\sv Picture 1}}{\\sp{\\sn wzDescription}{\\sv A red "
                                        "square}}")
                                 << QStringLiteral("A red square");
    QTest::newRow("name alone") << QByteArray("{\\sp{\\sn wzName}{\\sv Logo}}") << QStringLiteral("Logo");
    QTest::newRow("none") << QByteArray("{\\sp{\\sn shapeType}{\\sv 75}}") << QStringLiteral("Picture");
}

void TestAccessibility::pictureIsAnImageNamedByItsText()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, name);
    QByteArray rtf = fixture();
    // The searched bytes must match the fixture exactly; if they differ, replace leaves the RTF
    // unchanged.
    rtf.replace("{\\sp{\\sn wzName}{\\sv Picture 1}}{\\sp{\\sn wzDescription}{\\sv A red square}}", properties);
    box_->setTextRTF(rtf);
    QAccessibleInterface* image = childOf(editor(), QAccessible::Graphic);
    QVERIFY(image);
    QCOMPARE(image->text(QAccessible::Name), name);
    QCOMPARE(image->parent(), editor());
    // Its box is the picture's: 600 twips square, and the same as its object character's.
    const QRect r = image->rect();
    // 600 twips is 600/1440 of an inch, which is 40 pixels at 96 per inch. The image's rect must
    // also equal its object character's rectangle.
    QCOMPARE(r.size(), QSize(40, 40));
    QAccessibleTextInterface* text = editor()->textInterface();
    QCOMPARE(text->characterRect(offsetOf(QStringLiteral("\uFFFC"))), r);
    QCOMPARE(image->imageInterface()->imageSize(), QSize(40, 40));
    QCOMPARE(editor()->childAt(r.center().x(), r.center().y()), image);
}

void TestAccessibility::linkIsALinkThatOpens()
{
    // The first link child is "the report", from 50 to 60. The second, found with nth 1, points to
    // a local script path.
    QAccessibleInterface* link = childOf(editor(), QAccessible::Link);
    QVERIFY(link);
    QCOMPARE(link->text(QAccessible::Name), QStringLiteral("the report"));
    QCOMPARE(link->text(QAccessible::Description), QStringLiteral("https://example.org/report"));
    QVERIFY(link->state().linked);
    QAccessibleHyperlinkInterface* hyperlink = link->hyperlinkInterface();
    QVERIFY(hyperlink);
    QCOMPARE(hyperlink->anchorTarget(), QStringLiteral("https://example.org/report"));
    QCOMPARE(hyperlink->startIndex(), offsetOf(QStringLiteral("the report")));
    QCOMPARE(hyperlink->endIndex(), offsetOf(QStringLiteral(" or the")));
    QAccessibleInterface* script = childOf(editor(), QAccessible::Link, 1);
    QVERIFY(script);
    QCOMPARE(script->text(QAccessible::Description), QStringLiteral("/tmp/run me.sh"));
    // Its box holds its characters.
    QVERIFY(link->rect().contains(editor()->textInterface()->characterRect(offsetOf(QStringLiteral("report")))));
    // Its action opens it, as Ctrl+click does.
    Desktop desktop({QStringLiteral("https")});
    // The Desktop above catches https URLs, so the press action's open is recorded instead of
    // carried out.
    QAccessibleActionInterface* action = link->actionInterface();
    QVERIFY(action);
    // Press is the only action offered, and running it must open the link's target exactly once.
    QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/report"))});
}

void TestAccessibility::eventsComeFromTheCell()
{
    // No assistive technology runs here: the test hears what the control announces.
    std::vector<Heard> events;
    const auto listen = [&](QAccessibleEvent& event) { events.push_back(heardOf(event)); };
    // Only the control's own accessible class takes an announcer; the cast gives null if Qt
    // returned some other interface for the box.
    auto* e = dynamic_cast<accessibility::EditorAccessible*>(editor());
    QVERIFY(e);
    e->setAnnouncer(listen);
    QAccessibleInterface* table = childOf(editor(), QAccessible::Table);
    QVERIFY(table);
    box_->setFocus();
    // Into the first cell from the line above it, by the keyboard, then on by Tab.
    QTextCursor cursor = box_->textCursor();
    // The caret starts at 11 in the first paragraph. Down moves it into the first cell, Tab moves
    // it into the second, and typing x inserts there.
    cursor.setPosition(offsetOf(QStringLiteral("table.")));
    box_->setTextCursor(cursor);
    events.clear();
    QTest::keyClick(box_, Qt::Key_Down);
    QTest::keyClick(box_, Qt::Key_Tab);
    QTest::keyClicks(box_, QStringLiteral("x"));
    // A whole document with a table, loaded while a screen reader listens.
    auto reloaded = std::make_unique<RichTextBox>();
    dynamic_cast<accessibility::EditorAccessible*>(QAccessible::queryAccessibleInterface(reloaded.get()))
        ->setAnnouncer(listen);
    // A second box, with its announcer set before loading, hears the load itself; events from
    // index fromReload on are the reload's.
    const auto fromReload = events.size();
    reloaded->setTextRTF(fixture());
    const auto reloadEvents = std::vector<Heard>(events.begin() + std::ptrdiff_t(fromReload), events.end());
    reloaded.reset();
    // The announcer is cleared so that nothing said after this function returns reaches the
    // lambda, whose vector is gone by then.
    e->setAnnouncer({});

    const int amount = offsetOf(QStringLiteral("Amount"));
    // Tab put the caret at 23, the start of "Amount", and the typed x moved it to 24.
    QCOMPARE(box_->textCursor().position(), amount + 1);
    // has matches type, role, position and name together. Its default empty name fits events from
    // the editor itself.
    const auto has = [&](QAccessible::Event type, QAccessible::Role role, int position, const QString& name = {}) {
        return std::any_of(events.begin(), events.end(), [&](const Heard& h) {
            return h.type == type && h.role == role && h.position == position && h.name == name;
        });
    };
    // The cell the caret is in reports it at the cell's own offsets.
    QVERIFY(has(QAccessible::TextCaretMoved, QAccessible::ColumnHeader, 0, QStringLiteral("Amount")));
    // After Tab the header cell reports caret offset 0 under the name "Amount". After typing it
    // reports 1 under "xAmount". The insertion itself comes from the editor at document offset 23.
    QVERIFY(has(QAccessible::TextCaretMoved, QAccessible::ColumnHeader, 1, QStringLiteral("xAmount")));
    QVERIFY(has(QAccessible::TextInserted, QAccessible::EditableText, amount));
    for (const Heard& h : events)
        QVERIFY(!accessibility::hasNonCharacter(h.text));
    QString loaded;
    for (const Heard& h : reloadEvents) {
        if (h.type == QAccessible::TextInserted)
            loaded += h.text;
    }
    // The table's marks come as tabs and line ends, its cells' text as it is.
    QVERIFY2(loaded.contains(u'\t') && loaded.contains(QLatin1String("Amount")) &&
                 loaded.contains(QLatin1String("done")),
             qPrintable(loaded));
    // After the edit the text still agrees with the document.
    QCOMPARE(editor()->textInterface()->text(amount, amount + 7), QStringLiteral("xAmount"));
    QCOMPARE(childOf(editor(), QAccessible::Table)->tableInterface()->cellAt(0, 1)->text(QAccessible::Name),
             QStringLiteral("xAmount"));
}

void TestAccessibility::ctrlClickOpensALink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<QString>("opened");
    QTest::newRow("a web page opens at once")
        << "the report" << true << QList<MsgAnswer>{} << "https://example.org/report";
    QTest::newRow("a file opens when the user agrees")
        << "the script" << true << QList<MsgAnswer>{MsgAnswer::Yes} << "file:///tmp/run me.sh";
    QTest::newRow("a file stays closed when the user does not")
        << "the script" << true << QList<MsgAnswer>{MsgAnswer::No} << "";
    QTest::newRow("a plain click places the caret") << "the report" << false << QList<MsgAnswer>{} << "";
}

void TestAccessibility::ctrlClickOpensALink()
{
    QFETCH(QString, link);
    QFETCH(bool, ctrl);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(QString, opened);
    FormFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    RichTextBox& box = *f.form->RichTextBox1;
    box.setTextRTF(fixture());
    for (MsgAnswer a : answers)
        f.host.messageAnswers.push_back(a);
    Desktop desktop({QStringLiteral("https"), QStringLiteral("file")});

    // The middle of the link's second character.
    const int at = int(WholeText.indexOf(link)) + 1;
    // For "the report" at 50, at is 51, its second character.
    QTextCursor c(box.document());
    c.setPosition(at);
    const QRect left = box.cursorRect(c);
    c.setPosition(at + 1);
    // The point lies midway between caret positions 51 and 52, which is inside that character.
    const QPoint point((left.center().x() + box.cursorRect(c).center().x()) / 2, left.center().y());
    QTest::mouseClick(box.viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, point);

    QCOMPARE(desktop.opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    // Only the file link asks first. Each queued answer must be used by exactly one shown message,
    // which must be a Yes/No question quoting the path.
    QCOMPARE(int(f.host.shownMessages.size()), int(answers.size()));
    if (!answers.isEmpty()) {
        QVERIFY2(f.host.shownMessages[0].text.contains(QLatin1String("\"/tmp/run me.sh\"")),
                 qPrintable(f.host.shownMessages[0].text));
        QCOMPARE(f.host.shownMessages[0].buttons, MsgButtons::YesNo);
    }
    QVERIFY(f.host.unexpected.isEmpty());
    // A Ctrl+click leaves the caret where the load put it. A plain click may land on either side
    // of the character's middle, so both at and at + 1 are accepted.
    if (ctrl)
        QCOMPARE(box.textCursor().position(), 0); // the click opened, it did not move the caret
    else
        QVERIFY(box.textCursor().position() == at || box.textCursor().position() == at + 1);

    // With Ctrl held over a link, the pointer is a hand; without, the text pointer.
    QCursor::setPos(box.viewport()->mapToGlobal(point));
    // The pointer shape is sampled while Ctrl is held; after the release it must be the I-beam
    // again.
    QTest::keyPress(&box, Qt::Key_Control, Qt::ControlModifier);
    const bool handOverLink = box.viewport()->cursor().shape() == Qt::PointingHandCursor;
    QTest::keyRelease(&box, Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(box.viewport()->cursor().shape(), Qt::IBeamCursor);
    if (QCursor::pos() == box.viewport()->mapToGlobal(point)) // where the platform can place the pointer
        QVERIFY(handOverLink);
}

void TestAccessibility::corpusTextHasNoNonCharacter()
{
    // Goes through every RTF file in the corpus folder in name order and checks only those whose
    // root frame holds a table.
    const QDir dir(corpusDir());
    if (!dir.exists())
        SKIP_OR_FAIL_IN_CI(
            "../shared/rtf-dev is not beside the clone: the real-world files are kept there, not in the repository");
    int withTables = 0;
    for (const QString& name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        box_->setTextRTF(file.readAll());
        bool tables = false;
        // Only the root frame's direct children are looked at, so a file counts only when it has a
        // table at the top level.
        for (QTextFrame* frame : box_->document()->rootFrame()->childFrames())
            tables = tables || qobject_cast<QTextTable*>(frame);
        if (!tables)
            continue;
        ++withTables;
        QAccessibleTextInterface* text = editor()->textInterface();
        const QString all = text->text(0, text->characterCount());
        QCOMPARE(all.size(), box_->TextLength());
        QVERIFY2(!accessibility::hasNonCharacter(all), qPrintable(name));
        // Every table is an accessible table with its cells.
        QAccessibleInterface* table = childOf(editor(), QAccessible::Table);
        QVERIFY2(table && table->tableInterface()->rowCount() > 0 && table->childCount() > 0, qPrintable(name));
    }
    // At least one corpus file must have a table, so an empty or table-less folder cannot pass
    // unnoticed.
    QVERIFY(withTables > 0);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
