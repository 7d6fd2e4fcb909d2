// Find Again through a 50 MB document, side by side with QTextDocument::find on the same
// document, and the Font command on the whole of a 10 MB document.
//
// Usage: bench_find [megabytes for find, default 50] [megabytes for font, default 10]
#include "app/AppState.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/TextSearch.h"
#include "platform/system/ScriptedModalHost.h"
#include "ui/Form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr qsizetype MB = 1024 * 1024;
// Neither this word nor the next is in makeText's dictionary, so this one stands only on the
// appended last line, and a search for MissingWord runs through the whole document without a
// match.
const char* const LastLineWord = "zebracorn";
const char* const MissingWord = "quixotry";

// Lines of about 80 characters of ordinary words, CR LF between them; `LastLineWord`
// stands once, on the last line.
QString makeText(qsizetype characters)
{
    // A few words carry non-ASCII letters as UTF-8 bytes, which QString::fromUtf8 turns into
    // single characters below.
    static const char* const words[] = {
        "the",    "quick",    "brown", "fox",    "jumps",  "over",        "lazy",         "dog",
        "and",    "then",     "runs",  "away",   "from",   "every",       "hunter",       "in",
        "forest", "while",    "rain",  "falls",  "softly", "on",          "leaves",       "Editor",
        "Window", "Document", "print", "margin", "inch",   "caf\xc3\xa9", "na\xc3\xafve", "r\xc3\xa9sum\xc3\xa9",
        "line",   "page",     "font",  "size",
    };
    constexpr int wordCount = int(sizeof(words) / sizeof(words[0]));
    std::vector<QString> dictionary;
    for (const char* w : words)
        dictionary.push_back(QString::fromUtf8(w));

    QString text;
    text.reserve(characters + 128);
    // A fixed seed for this linear congruential step (wrapping modulo 2^32) gives the same text on
    // every run; the word is taken from the seed's upper bits.
    quint32 seed = 12345;
    qsizetype lineStart = 0;
    // The loop stops 100 characters short, so with the last line added the text stays near
    // `characters` and within the reserve of characters + 128.
    while (text.size() < characters - 100) {
        seed = seed * 1103515245u + 12345u;
        const QString& word = dictionary[(seed >> 16) % wordCount];
        // The test leaves out the space that comes before the word, so a line can reach 80
        // characters. At 74 characters, "forest" gives 80 > 79 and starts a new line, while "fox"
        // gives 77 and the line grows to 78.
        if (text.size() - lineStart + word.size() > 79) {
            text += QLatin1String("\r\n");
            lineStart = text.size();
        } else if (text.size() > lineStart) {
            text += QLatin1Char(' ');
        }
        text += word;
    }
    text += QLatin1String("\r\nthe last line holds the ") + QLatin1String(LastLineWord) + QLatin1String(" at its end");
    return text;
}

// The median of up to `runs` runs; a slow operation is not repeated past a few seconds.
double milliseconds(const std::function<void()>& work, int runs = 1)
{
    std::vector<double> times;
    double total = 0;
    // The first run always happens. Later runs stop once 3 s in all have passed, so a first run of
    // 3.5 s with runs = 3 yields that one time.
    for (int i = 0; i < runs && (i == 0 || total < 3000); ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        total += times.back();
    }
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle times: for two times it is index 1,
    // the slower one.
    return times[times.size() / 2];
}

QTextDocument::FindFlags qtFlags(int options)
{
    // Only the whole-word and match-case bits are mapped; any other option bits get no Qt flag.
    QTextDocument::FindFlags flags;
    if (options & TextSearch::bitsOf(TextSearch::Option::WholeWord))
        flags |= QTextDocument::FindWholeWords;
    if (options & TextSearch::bitsOf(TextSearch::Option::MatchCase))
        flags |= QTextDocument::FindCaseSensitively;
    return flags;
}

void benchFind(qsizetype megabytes)
{
    ScriptedModalHost host;
    // Resets App, so search text and options from an earlier run in this process do not carry
    // over.
    App = AppState{};
    Form1 form(host);
    form.show();
    RichTextBox& box = *form.RichTextBox1;

    const QString text = makeText(megabytes * MB);
    const double loadMs = milliseconds([&] {
        box.setText(text);
        QCoreApplication::processEvents();
    });
    std::printf("document: %lld characters in %lld lines, loaded in %.0f ms\n", (long long)box.TextLength(),
                (long long)box.document()->blockCount(), loadMs);

    // The raw text is taken once and shared by the find engine's timing and by lastIndexOf, which
    // gives the expected position.
    const QString raw = box.document()->toRawText();
    const double rawMs = milliseconds([&] { (void)box.document()->toRawText(); }, 3);
    std::printf("the document's raw text, read once: %.1f ms\n\n", rawMs);

    struct Case {
        const char* label;
        const char* word;
        int options;
        bool expectFound;
    };
    const Case cases[] = {
        {"word not there, no options", MissingWord, 0, false},
        {"word on the last line, no options", LastLineWord, 0, true},
        {"word not there, whole word + match case", MissingWord, 6, false},
        {"word on the last line, whole word + match case", LastLineWord, 6, true},
    };
    const qsizetype expectedAt = raw.lastIndexOf(QLatin1String(LastLineWord));

    // "command": Form1::SearchAgain as the user runs it (the control's Find, selecting the
    // match and scrolling to it); "search": the find engine alone on the document's text.
    std::printf("%-48s %11s %10s %11s %14s %13s\n", "Find Again", "command ms", "search ms", "Qt find ms",
                "Qt / command", "Qt / search");
    bool allFast = true;
    for (const Case& c : cases) {
        const QString word = QString::fromLatin1(c.word);
        App.SearchText = word;
        App.SearchOptions = std::int16_t(c.options);
        int foundAt = -1;
        const double commandMs = milliseconds(
            [&] {
                // The selection is collapsed at the start before each repeat, so every run
                // searches from the same place; the match is read back from the selection.
                box.setSelStart(0);
                box.setSelLength(0);
                form.SearchAgain();
                foundAt = box.SelLength() > 0 ? box.SelStart() : -1;
            },
            3);
        const double searchMs =
            milliseconds([&] { (void)TextSearch::find(raw, word, 1, -1, TextSearch::optionsFromBits(c.options)); }, 3);
        int qtFoundAt = -1;
        // This runs only once (the default) because QTextDocument::find is the slow side.
        const double qtMs = milliseconds([&] {
            QTextCursor from(box.document());
            // The same start position 1 that TextSearch::find is given above.
            from.setPosition(1);
            const QTextCursor found = box.document()->find(word, from, qtFlags(c.options));
            qtFoundAt = found.isNull() ? -1 : found.selectionStart();
        });
        // The results agree only if the command and Qt land on the same place, and that place is
        // the last-line word or, for the missing word, -1 in both.
        const bool agree = foundAt == qtFoundAt && (c.expectFound ? foundAt == expectedAt : foundAt == -1);
        const double ratio = qtMs / commandMs;
        // One case under 20x makes the whole target fail: for example Qt at 400 ms against the
        // command at 10 ms is 40x, but 150 ms against 10 ms is only 15x.
        allFast = allFast && ratio >= 20;
        std::printf("%-48s %11.1f %10.1f %11.1f %13.1fx %12.1fx%s\n", c.label, commandMs, searchMs, qtMs, ratio,
                    qtMs / searchMs, agree ? "" : "  RESULTS DIFFER");
    }
    std::printf("target: Find Again at least 20x faster than QTextDocument::find: %s\n\n", allFast ? "met" : "NOT MET");
}

void benchFont(qsizetype megabytes)
{
    ScriptedModalHost host;
    App = AppState{};
    Form1 form(host);
    form.show();
    RichTextBox& box = *form.RichTextBox1;
    box.setText(makeText(megabytes * MB));
    QCoreApplication::processEvents();
    // The probe below reads the format at the very end of the document, so a change that covered
    // only the text near this middle caret would print FONT NOT APPLIED.
    box.setSelStart(box.TextLength() / 2);

    const double ms = milliseconds([&] {
        // The answer is queued inside the timed work, so each run of it has a reply waiting for
        // the Font dialog.
        host.fontAnswers.push_back(FontChoice{QStringLiteral("DejaVu Serif"), 14, false, false});
        form.OptionsFont();
        QCoreApplication::processEvents();
    });
    QTextCursor probe(box.document());
    probe.setPosition(box.TextLength());
    const bool applied = probe.charFormat().font().family() == QLatin1String("DejaVu Serif");
    std::printf("Font on the whole of a %lld MB document (%lld characters): %.0f ms%s\n", (long long)megabytes,
                (long long)box.TextLength(), ms, applied ? "" : "  FONT NOT APPLIED");

    // The same change in a document that no widget shows: what the text's formats alone cost.
    QTextDocument bare;
    // Only the plain text is copied, so this document starts with none of the widget's formats and
    // has no view to update.
    bare.setPlainText(box.document()->toPlainText());
    const double bareMs = milliseconds([&] {
        QTextCursor all(&bare);
        all.select(QTextCursor::Document);
        QTextCharFormat format;
        format.setFontFamilies({QStringLiteral("DejaVu Serif")});
        format.setFontPointSize(14);
        all.mergeCharFormat(format);
    });
    std::printf("  the same name and size merged into a document no widget shows: %.0f ms\n", bareMs);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A size that is not a number gives 0, and makeText then builds nothing but the last line.
    const qsizetype findMb = args.size() > 1 ? args.at(1).toLongLong() : 50;
    const qsizetype fontMb = args.size() > 2 ? args.at(2).toLongLong() : 10;
    benchFind(findMb);
    benchFont(fontMb);
    return 0;
}
