/*
 * Checks the Font command, which shows a scripted font dialog through the fixture's host and puts
 * the chosen family and point size on every character of the rich-text box, whatever the
 * selection. shownCharacters flattens the document into one Shown record per character, from each
 * fragment's format, so tests compare formatting before and after character by character.
 * fillWithSeveralFonts builds a two-paragraph document of mixed fonts and styles to show what must
 * change and what must stay. Each queued fontAnswers entry answers one showing, an empty optional
 * standing for Cancel, and shownFontDialogs records what each showing was given.
 */
#include "FormFixture.h"

#include "platform/richtext/RichTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>
#include <vector>

namespace {

// One character as the screen shows it.
struct Shown {
    QChar character;
    QString family;
    double points = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    // The foreground brush colour, compared before and after to prove that colour survives a font
    // change.
    QColor colour;
};

std::vector<Shown> shownCharacters(const QTextDocument& document)
{
    std::vector<Shown> shown;
    // Walks blocks, then fragments, in document order; block separators are not part of fragment
    // text, so the list holds only the visible characters.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QFont font = format.font();
            for (QChar c : fragment.text())
                shown.push_back({c, font.family(), font.pointSizeF(), font.weight(), font.italic(), font.underline(),
                                 format.foreground().color()});
        }
    }
    return shown;
}

// Two paragraphs in three fonts, with bold, italic, underline and colour.
void fillWithSeveralFonts(RichTextBox& box)
{
    // Emptied first so the cursor starts at position 0 of an empty document.
    box.setText(QString());
    QTextCursor cursor(box.document());
    QTextCharFormat plain;
    // The single-family property, as older formatted text carries it.
    plain.setProperty(QTextFormat::FontFamily, QStringLiteral("DejaVu Sans"));
    plain.setFontPointSize(10);
    cursor.insertText(QStringLiteral("Plain "), plain);
    QTextCharFormat bold;
    // Here the family is set as a list, unlike the single-family property above, so both ways of
    // naming a family are covered.
    bold.setFontFamilies({QStringLiteral("DejaVu Serif")});
    bold.setFontPointSize(14);
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("bold"), bold);
    cursor.insertBlock();
    QTextCharFormat marked;
    marked.setFontFamilies({QStringLiteral("DejaVu Sans Mono")});
    marked.setFontPointSize(8);
    marked.setFontItalic(true);
    marked.setFontUnderline(true);
    marked.setForeground(QColor(Qt::red));
    cursor.insertText(QStringLiteral("italic underlined red"), marked);
}

// 6 for "Plain ", 4 for "bold", 1 for the paragraph break and 21 for the last line: 32 positions
// in all.
constexpr int SeveralFontsLength = 6 + 4 + 1 + 21;

#define VERIFY_NOTHING_UNEXPECTED(f)                                                                                   \
    do {                                                                                                               \
        QVERIFY2((f).host.unexpected.isEmpty(), qPrintable((f).host.unexpected.join(QLatin1Char('\n'))));              \
        QVERIFY((f).host.shownMessages.empty());                                                                       \
    } while (false)

} // namespace

// Registered so QTest data columns and QFETCH can hold these types.
Q_DECLARE_METATYPE(FontChoice)
Q_DECLARE_METATYPE(std::optional<FontChoice>)

class TestFont : public QObject {
    Q_OBJECT

private slots:
    void wholeDocumentGetsNameAndSizeOnly_data();
    void wholeDocumentGetsNameAndSizeOnly();
    void emptyDocument();
    void emptyLinesTakeTheFont_data();
    void emptyLinesTakeTheFont();
    void cancelledDialogChangesNothing_data();
    void cancelledDialogChangesNothing();
    void dialogKeepsItsSettingsBetweenShowings();
};

// All rows expect the same outcome; the selection and TextChanged vary only to show that they make
// no difference to which characters change.
void TestFont::wholeDocumentGetsNameAndSizeOnly_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("textChanged");
    QTest::addColumn<FontChoice>("choice");

    const FontChoice serif20{QStringLiteral("DejaVu Serif"), 20, false, false};
    const FontChoice monoBoldItalic{QStringLiteral("DejaVu Sans Mono"), 10.5, true, true};
    // clang-format off
    QTest::newRow("selection inside the text") << 3 << 6 << false << serif20;
    QTest::newRow("selection across the paragraphs") << 8 << 10 << true << serif20;
    QTest::newRow("caret at the start") << 0 << 0 << false << serif20;
    QTest::newRow("caret at the end") << SeveralFontsLength << 0 << true << serif20;
    QTest::newRow("everything selected") << 0 << SeveralFontsLength << false << serif20;
    // The choice asks for bold and italic, and neither may be applied.
    QTest::newRow("bold italic chosen: only name and size") << 3 << 6 << false << monoBoldItalic;
    // clang-format on
}

void TestFont::wholeDocumentGetsNameAndSizeOnly()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, textChanged);
    QFETCH(FontChoice, choice);

    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    fillWithSeveralFonts(box);
    QCOMPARE(box.TextLength(), SeveralFontsLength);
    box.setSelStart(start);
    box.setSelLength(length);
    // Set to either value to show that the command leaves it as it was.
    App.TextChanged = textChanged;
    const QString textBefore = box.Text();
    const std::vector<Shown> before = shownCharacters(*box.document());
    // Taken by the next showing of the font dialog.
    f.host.fontAnswers.push_back(choice);

    f.form->OptionsFont();

    QCOMPARE(f.host.shownFontDialogs.size(), size_t(1));
    // Flags 1 is what the dialog is given and what CommonDialog1 keeps afterwards.
    QCOMPARE(f.host.shownFontDialogs.front().flags, 1);
    QCOMPARE(f.form->CommonDialog1.Flags, 1);
    QCOMPARE(box.Text(), textBefore);
    const std::vector<Shown> after = shownCharacters(*box.document());
    QCOMPARE(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        const QString where = QStringLiteral("character %1 '%2'").arg(i).arg(after[i].character);
        QVERIFY2(after[i].family == choice.name, qPrintable(where + QStringLiteral(": ") + after[i].family));
        QVERIFY2(after[i].points == choice.size, qPrintable(where + QStringLiteral(": %1 pt").arg(after[i].points)));
        // Everything else stays as it was, whatever style the dialog offered.
        QVERIFY2(after[i].weight == before[i].weight, qPrintable(where));
        QVERIFY2(after[i].italic == before[i].italic, qPrintable(where));
        QVERIFY2(after[i].underline == before[i].underline, qPrintable(where));
        QVERIFY2(after[i].colour == before[i].colour, qPrintable(where));
    }
    // Nothing selected; the caret where the selection began.
    QCOMPARE(box.SelStart(), start);
    QCOMPARE(box.SelLength(), 0);
    QCOMPARE(App.TextChanged, textChanged);
    VERIFY_NOTHING_UNEXPECTED(f);
}

void TestFont::emptyDocument()
{
    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(QString());
    App.TextChanged = false;
    // Bold is chosen but must not reach the text.
    f.host.fontAnswers.push_back(FontChoice{QStringLiteral("DejaVu Serif"), 20, true, false});

    f.form->Toolbar1_ButtonClick(QStringLiteral("bFont"));

    QCOMPARE(f.host.shownFontDialogs.size(), size_t(1));
    QCOMPARE(box.TextLength(), 0);
    QCOMPARE(box.SelStart(), 0);
    QCOMPARE(box.SelLength(), 0);
    QVERIFY(!App.TextChanged);
    VERIFY_NOTHING_UNEXPECTED(f);

    // What the user types next comes in the chosen font, without the bold.
    QTest::keyClicks(&box, QStringLiteral("abc"));
    QCOMPARE(box.Text(), QStringLiteral("abc"));
    const std::vector<Shown> typed = shownCharacters(*box.document());
    QCOMPARE(typed.size(), size_t(3));
    for (const Shown& c : typed) {
        QCOMPARE(c.family, QStringLiteral("DejaVu Serif"));
        QCOMPARE(c.points, 20.0);
        QVERIFY(c.weight != QFont::Bold);
    }
}

void TestFont::emptyLinesTakeTheFont_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    // Each row has at least one empty line and puts the caret or selection in a different place.
    QTest::newRow("an empty first line") << "\r\nabc" << 2 << 0;
    QTest::newRow("empty first, middle and last lines") << "\r\nab\r\n\r\ncd\r\n" << 0 << 0;
    QTest::newRow("empty lines only") << "\r\n\r\n" << 1 << 0;
    QTest::newRow("a selection on the empty first line") << "\r\n\r\nab" << 0 << 2;
}

void TestFont::emptyLinesTakeTheFont()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);

    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    box.setText(text);
    box.setSelStart(start);
    box.setSelLength(length);
    const FontChoice serif20{QStringLiteral("DejaVu Serif"), 20, false, false};
    f.host.fontAnswers.push_back(serif20);

    f.form->OptionsFont();

    QCOMPARE(box.Text(), text);
    QVERIFY(!App.TextChanged);
    // Every paragraph has the font, empty ones included: that is what sets an empty
    // line's height and what is typed into it.
    QTextDocument& document = *box.document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QFont font = block.charFormat().font();
        const QString where = QStringLiteral("line %1").arg(block.blockNumber() + 1);
        QVERIFY2(font.family() == serif20.name, qPrintable(where + QStringLiteral(": ") + font.family()));
        QVERIFY2(font.pointSizeF() == serif20.size,
                 qPrintable(where + QStringLiteral(": %1 pt").arg(font.pointSizeF())));
    }
    // An empty line is an empty paragraph, or an empty one of the lines a paragraph
    // keeps (line separators between them).
    const QString raw = document.toRawText();
    const auto isBreak = [](QChar c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; };
    std::vector<int> emptyLines;
    // Records each position that both starts a line (the text start or just after a separator) and
    // ends one (the text end or just before a separator), that is each empty line; for a raw text
    // of one separator followed by abc, only position 0 qualifies.
    for (int at = 0; at <= raw.size(); ++at)
        if ((at == 0 || isBreak(raw[at - 1])) && (at == raw.size() || isBreak(raw[at])))
            emptyLines.push_back(at);
    QVERIFY(!emptyLines.empty());
    // And every empty line is as high as the others, the first one too, once the
    // window shows them.
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QApplication::processEvents();
    // Finds the laid-out line that holds a position; an invalid line reads as 0, which fails the
    // height check.
    const auto lineHeight = [&](int at) {
        QTextCursor c(&document);
        c.setPosition(at);
        const QTextBlock block = c.block();
        const QTextLine line = block.layout()->lineForTextPosition(at - block.position());
        return line.isValid() ? line.height() : 0.0;
    };
    // The last empty line is the reference height; every other one, the first included, must equal
    // it exactly.
    const qreal height = lineHeight(emptyLines.back());
    QVERIFY(height > 0);
    for (int at : emptyLines)
        QCOMPARE(lineHeight(at), height);
    // Typed from the last to the first, so the positions before stay as they are.
    for (auto at = emptyLines.rbegin(); at != emptyLines.rend(); ++at) {
        box.setSelStart(*at);
        QTest::keyClicks(&box, QStringLiteral("x"));
    }
    int typed = 0;
    for (const Shown& c : shownCharacters(document)) {
        QCOMPARE(c.family, serif20.name);
        QCOMPARE(c.points, serif20.size);
        // Adds 1 for each x typed, which should give one per empty line.
        typed += c.character == u'x';
    }
    QCOMPARE(typed, int(emptyLines.size()));
    VERIFY_NOTHING_UNEXPECTED(f);
}

void TestFont::cancelledDialogChangesNothing_data()
{
    // cancelError sets CommonDialog1.CancelError before the cancelled showing; earlierChoice, when
    // present, is applied in a first showing.
    QTest::addColumn<bool>("cancelError");
    QTest::addColumn<std::optional<FontChoice>>("earlierChoice");

    const FontChoice serif{QStringLiteral("DejaVu Serif"), 16, false, false};
    QTest::newRow("first showing") << false << std::optional<FontChoice>();
    QTest::newRow("after an earlier choice") << false << std::optional<FontChoice>(serif);
    QTest::newRow("cancel reporting on, after Save As") << true << std::optional<FontChoice>();
    QTest::newRow("cancel reporting on, after an earlier choice") << true << std::optional<FontChoice>(serif);
}

void TestFont::cancelledDialogChangesNothing()
{
    QFETCH(bool, cancelError);
    QFETCH(std::optional<FontChoice>, earlierChoice);

    FormFixture f;
    RichTextBox& box = *f.form->RichTextBox1;
    if (earlierChoice) {
        // The earlier choice went to another text; the one now shown is new.
        f.host.fontAnswers.push_back(*earlierChoice);
        f.form->OptionsFont();
    }
    fillWithSeveralFonts(box);
    box.setSelStart(3);
    box.setSelLength(6);
    App.TextChanged = true;
    f.form->CommonDialog1.CancelError = cancelError;
    const std::vector<Shown> before = shownCharacters(*box.document());
    // An empty optional answers the dialog as a Cancel.
    f.host.fontAnswers.push_back(std::nullopt);

    f.form->OptionsFont();

    // One showing for the Cancel, plus one more when an earlier choice was made.
    QCOMPARE(f.host.shownFontDialogs.size(), size_t(earlierChoice ? 2 : 1));
    const std::vector<Shown> after = shownCharacters(*box.document());
    QCOMPARE(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        QCOMPARE(after[i].family, before[i].family);
        QCOMPARE(after[i].points, before[i].points);
    }
    // Unlike an applied choice, a Cancel leaves the selection 3,6 as it was.
    QCOMPARE(box.SelStart(), 3);
    QCOMPARE(box.SelLength(), 6);
    // TextChanged was set true beforehand and must still be true.
    QVERIFY(App.TextChanged);
    // Even with CancelError on, the Cancel shows no message and logs nothing unexpected.
    VERIFY_NOTHING_UNEXPECTED(f);
}

void TestFont::dialogKeepsItsSettingsBetweenShowings()
{
    FormFixture f;
    fillWithSeveralFonts(*f.form->RichTextBox1);
    f.host.fontAnswers.push_back(FontChoice{QStringLiteral("DejaVu Serif"), 16, false, false});
    f.form->menuItem(QStringLiteral("OptionsFont"))->trigger();
    f.host.fontAnswers.push_back(FontChoice{QStringLiteral("DejaVu Sans Mono"), 9, false, false});
    f.form->OptionsFont();

    QCOMPARE(f.host.shownFontDialogs.size(), size_t(2));
    // The second showing starts from the first showing's choice of name and size.
    QCOMPARE(f.host.shownFontDialogs[1].fontName, QStringLiteral("DejaVu Serif"));
    QCOMPARE(f.host.shownFontDialogs[1].fontSize, 16.0);
    QCOMPARE(f.host.shownFontDialogs[1].flags, 1);
    // The second choice, not the first, ends up on every character.
    for (const Shown& c : shownCharacters(*f.form->RichTextBox1->document())) {
        QCOMPARE(c.family, QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(c.points, 9.0);
    }
    VERIFY_NOTHING_UNEXPECTED(f);
}

QTEST_MAIN(TestFont)
#include "tst_font.moc"
