// The editing control (its document layout and mouse handling) against a stock
// QTextEdit with its own layout, side by side, on documents of ~80-character lines
// from 10 KB to 50 MB; with --tables, the editing control on documents that are mostly
// tables (rows of four cells of about 80 characters in all) beside the same size of
// plain text.
//
//   bench_layout [--tables] [sizes in MB...]        (default: 0.01 1 10 50)
//   bench_layout --long [sizes in MB...]            (default: 0.25 0.5 1 2)
//
// With --long, a document of one line: minified JSON whose strings hold words, and one
// letter repeated with no break opportunity at all; its opening (the process's CPU
// time, so that the figures stand while other programs share the cores), a keystroke
// in its middle, and the process's CPU over 10 s of idle with the caret blinking in
// it (1 and 5 MB of JSON, 0.2 and 1 MB of the letter), with the paints and the
// paragraph layouts those 10 s made.
//
// Every size and layout runs in a child process of its own, so that the peak memory is
// that run's alone; a child that runs past its time limit is stopped and its missing
// figures are shown as "capped".
#include "platform/richtext/DocumentLayout.h"
#include "platform/richtext/RichTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextTable>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

QString documentText(qint64 bytes)
{
    QString text;
    text.reserve(bytes + 100);
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog while editors keep pace ");
    for (qint64 line = 0; text.size() < bytes; ++line) {
        QString l = QString::number(line).rightJustified(8, QLatin1Char('0')) + QLatin1Char(' ');
        const int length = 60 + int(line * 7 % 38); // 60..97, about 80 on average
        while (l.size() < length)
            l += words;
        l.truncate(length);
        text += l;
        text += QLatin1Char('\n');
    }
    return text;
}

// Tables of 40 rows of four cells, each after a heading paragraph, built in a document
// of its own (without a layout, so filling it lays nothing out).
std::unique_ptr<QTextDocument> tableDocument(qint64 bytes)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc.get());
    QTextTableFormat format;
    format.setCellSpacing(0);
    format.setCellPadding(7);
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 96), QTextLength(QTextLength::FixedLength, 192),
         QTextLength(QTextLength::FixedLength, 144), QTextLength(QTextLength::FixedLength, 192)});
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog while editors keep pace ");
    qint64 size = 0;
    for (int table = 0, row = 0; size < bytes; ++table) {
        cursor.insertText(QStringLiteral("Table %1").arg(table));
        cursor.insertTable(40, 4, format);
        for (int r = 0; r < 40; ++r, ++row) {
            for (int c = 0; c < 4; ++c) {
                const int length = c == 0 ? 8 : 12 + (row * 7 + c * 13) % 30;
                const QString text = c == 0 ? QString::number(row).rightJustified(8, QLatin1Char('0'))
                                            : words.mid((row + c) % 20, length);
                cursor.insertText(text);
                size += text.size() + 1;
                cursor.movePosition(QTextCursor::NextCell);
            }
        }
        cursor.movePosition(QTextCursor::End);
    }
    return doc;
}

qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char* name, double value)
{
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

void key(QTextEdit& edit, Qt::Key k, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers, text);
    QApplication::sendEvent(&edit, &release);
}

// Mouse events go to the window, as the window system's do: the application decides
// which widget gets them and whether a move without a button reaches it at all.
void mouse(QTextEdit& edit, QEvent::Type type, QPoint inViewport, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWindow* window = edit.window()->windowHandle();
    const QPointF local = edit.viewport()->mapTo(edit.window(), QPointF(inViewport));
    const QPointF global = edit.viewport()->mapToGlobal(QPointF(inViewport));
    QMouseEvent e(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &e);
}

void settle()
{
    QApplication::processEvents();
}

// One line of minified JSON: records whose strings hold words, so that the line breaks
// only at their spaces.
QString jsonLine(qint64 bytes)
{
    QString text;
    text.reserve(bytes + 200);
    text += QLatin1Char('[');
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog while editors keep pace");
    for (int i = 0; text.size() < bytes; ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QStringLiteral("{\"id\":%1,\"name\":\"item-%1\",\"tags\":[\"alpha\",\"beta%2\"],\"price\":%3.%4,"
                               "\"note\":\"%5\"}")
                    .arg(i)
                    .arg(i % 7)
                    .arg(i % 1000)
                    .arg(i % 100, 2, 10, QLatin1Char('0'))
                    .arg(words.left(12 + i % 40));
    }
    text += QLatin1Char(']');
    return text;
}

// The whole process's CPU time so far, every thread's, in seconds.
double processCpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which ends at the last parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // utime and stime are fields 14 and 15 of the whole line.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// One long line in the editing control: its opening, a keystroke in it and the CPU the
// process uses while the caret blinks in it.
int runLongChild(const QString& shape, qint64 bytes, int idleSeconds)
{
    const QString text = shape == QLatin1String("json") ? jsonLine(bytes) : QString(int(bytes), QLatin1Char('a'));
    RichTextBox edit;
    edit.resize(900, 700);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    settle();
    auto* layout = qobject_cast<DocumentLayout*>(edit.document()->documentLayout());
    {
        QElapsedTimer t;
        t.start();
        const double cpu = processCpuSeconds();
        const int layoutsBefore = layout ? layout->layoutCount() : 0;
        edit.setText(text);
        edit.viewport()->repaint();
        settle();
        while (layout && layout->rewrapPending())
            QApplication::processEvents();
        report("open_ms", msSince(t));
        report("open_cpu_ms", (processCpuSeconds() - cpu) * 1000);
        report("open_layouts", layout ? layout->layoutCount() - layoutsBefore : 0);
        report("peak_mb", double(peakKb()) / 1024.0);
    }
    {
        // Where the caret stands in the middle of the line, shown.
        QTextCursor c(edit.document());
        c.setPosition(int(text.size() / 2));
        edit.setTextCursor(c);
        edit.ensureCursorVisible();
        settle();
        const int layoutsBefore = layout ? layout->layoutCount() : 0;
        QElapsedTimer t;
        t.start();
        key(edit, Qt::Key_B, {}, QStringLiteral("b"));
        edit.viewport()->repaint();
        settle();
        report("keystroke_ms", msSince(t));
        report("keystroke_layouts", layout ? layout->layoutCount() - layoutsBefore : 0);
    }
    if (idleSeconds > 0) {
        // Idle with the caret blinking: only the event loop runs.
        // Counts what the blinks cost: paints of the view and paragraph layouts.
        class PaintCounter : public QObject {
        public:
            int paints = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                paints += e->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter;
        edit.viewport()->installEventFilter(&counter);
        const int layoutsBefore = layout ? layout->layoutCount() : 0;
        QElapsedTimer t;
        t.start();
        const double cpu = processCpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(idleSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        report("idle_cpu_percent", (processCpuSeconds() - cpu) * 100000.0 / double(t.elapsed()));
        report("idle_paints", counter.paints);
        report("idle_layouts", layout ? layout->layoutCount() - layoutsBefore : 0);
    }
    return 0;
}

// One size, one layout: prints "figure value" lines.
int runChild(const QString& mode, qint64 bytes)
{
    const bool tables = mode == QLatin1String("tables");
    const QString text = tables ? QString() : documentText(bytes);
    std::unique_ptr<QTextDocument> tableDoc = tables ? tableDocument(bytes) : nullptr;
    if (mode == QLatin1String("bare")) {
        QTextDocument doc;
        doc.setUndoRedoEnabled(false);
        QElapsedTimer t;
        t.start();
        QTextCursor(&doc).insertText(text);
        report("bare_insert_ms", msSince(t));
        return 0;
    }
    const bool ours = mode == QLatin1String("ours") || tables;

    // Ours is the editing control itself: our layout and its own mouse handling.
    std::unique_ptr<QTextEdit> holder = ours ? std::make_unique<RichTextBox>() : std::make_unique<QTextEdit>();
    QTextEdit& edit = *holder;
    edit.setAcceptRichText(false);
    edit.setLineWrapMode(QTextEdit::WidgetWidth);
    edit.resize(900, 700);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    settle();

    {
        QElapsedTimer t;
        t.start();
        if (tables) {
            // Handed over as a reader fills the control: without a page size, so that
            // nothing is laid out until it is shown.
            QTextDocument* doc = edit.document();
            doc->setUndoRedoEnabled(false);
            const QSizeF page = doc->pageSize();
            doc->setPageSize(QSizeF());
            QTextCursor(doc).insertFragment(QTextDocumentFragment(tableDoc.get()));
            report("fragment_insert_ms", msSince(t));
            doc->setPageSize(page);
            doc->setUndoRedoEnabled(true);
            tableDoc.reset();
        } else if (ours) {
            static_cast<RichTextBox&>(edit).setText(text);
        } else {
            edit.document()->setUndoRedoEnabled(false);
            edit.setPlainText(text);
            edit.document()->setUndoRedoEnabled(true);
        }
        edit.viewport()->repaint();
        settle();
        report("open_ms", msSince(t));
        // The text is shown; the heights of the blocks out of view are estimated
        // again for the width the scroll bar leaves, in idle-time steps.
        auto* layout = qobject_cast<DocumentLayout*>(edit.document()->documentLayout());
        while (layout && layout->rewrapPending())
            QApplication::processEvents();
        report("open_settled_ms", msSince(t));
        report("peak_mb", double(peakKb()) / 1024.0);
    }

    if (ours) {
        // The plain text Save writes: tables as tab-separated rows.
        QElapsedTimer t;
        t.start();
        const QString plain = static_cast<RichTextBox&>(edit).Text();
        report("text_ms", msSince(t));
        report("text_mb", double(plain.size()) / 1e6);
    }
    const int middle = (edit.document()->characterCount() - 1) / 2;
    {
        QTextCursor c(edit.document());
        c.setPosition(middle);
        // In a table, at the end of the second cell of the row in the middle: the same
        // kind of cell whatever the size.
        if (QTextTable* table = c.currentTable())
            c.setPosition(table->cellAt(table->cellAt(c).row(), 1).lastPosition());
        edit.setTextCursor(c);
        edit.ensureCursorVisible();
        edit.viewport()->repaint();
        settle();
        std::vector<double> times;
        for (int i = 0; i < 101; ++i) {
            QElapsedTimer t;
            t.start();
            key(edit, Qt::Key_A, {}, QStringLiteral("a"));
            settle();
            times.push_back(msSince(t));
        }
        report("keystroke_ms", median(times));
        // The first costs more where lines are kept together: they are split then.
        report("first_keystroke_ms", times.front());
        // Down and Up in turn from there: in a table, to the cell under the caret.
        times.clear();
        for (int i = 0; i < 100; ++i) {
            QElapsedTimer t;
            t.start();
            key(edit, i % 2 == 0 ? Qt::Key_Down : Qt::Key_Up);
            settle();
            times.push_back(msSince(t));
        }
        report("up_down_ms", median(times));
    }
    {
        QElapsedTimer t;
        t.start();
        key(edit, Qt::Key_End, Qt::ControlModifier);
        settle();
        report("ctrl_end_ms", msSince(t));
        t.restart();
        key(edit, Qt::Key_Home, Qt::ControlModifier);
        settle();
        report("ctrl_home_ms", msSince(t));
    }
    {
        QTextCursor c(edit.document());
        c.setPosition(middle);
        edit.setTextCursor(c);
        edit.ensureCursorVisible();
        settle();
        std::vector<double> times;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer t;
            t.start();
            key(edit, Qt::Key_PageDown);
            settle();
            times.push_back(msSince(t));
        }
        report("page_down_ms", median(times));
    }
    {
        std::vector<double> times;
        QScrollBar* bar = edit.verticalScrollBar();
        for (int i = 0; i < 5; ++i) {
            bar->setValue(int(bar->maximum() * (0.6 + 0.08 * i)));
            edit.viewport()->repaint();
            settle();
            const QPoint at(120 + 30 * i, 200 + 40 * i);
            QElapsedTimer t;
            t.start();
            mouse(edit, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            mouse(edit, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            settle();
            times.push_back(msSince(t));
        }
        report("click_far_down_ms", median(times));
    }
    {
        std::vector<double> times;
        for (int i = 0; i < 21; ++i) {
            const QPoint at(100 + 13 * i, 150 + 11 * i);
            QElapsedTimer t;
            t.start();
            mouse(edit, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
            settle();
            times.push_back(msSince(t));
        }
        report("hover_move_ms", median(times));
    }
    {
        // The longest single pass of the event loop while the window is narrowed and
        // widened again, until the layout has nothing left to do.
        double longest = 0;
        QElapsedTimer total;
        total.start();
        for (int width : {560, 900}) {
            QElapsedTimer pass;
            pass.start();
            edit.resize(width, 700);
            settle();
            longest = std::max(longest, msSince(pass));
            auto* layout = qobject_cast<DocumentLayout*>(edit.document()->documentLayout());
            QElapsedTimer quiet;
            quiet.start();
            while ((layout && layout->rewrapPending()) || quiet.elapsed() < 100) {
                pass.restart();
                QApplication::processEvents(QEventLoop::AllEvents);
                longest = std::max(longest, msSince(pass));
                if (total.elapsed() > 120000)
                    break;
            }
        }
        report("resize_longest_pass_ms", longest);
        report("resize_settled_ms", msSince(total));
    }
    return 0;
}

struct Figure {
    const char* key;
    const char* label;
};

const Figure figures[] = {
    {"keystroke_ms", "keystroke in the middle (ms)"},
    {"first_keystroke_ms", "the first of those keystrokes (ms)"},
    {"up_down_ms", "Up or Down in the middle (ms)"},
    {"fragment_insert_ms", "open: the document's own insertion (ms)"},
    {"text_ms", "Text: the whole plain text (ms)"},
    {"text_mb", "Text: its length (million characters)"},
    {"ctrl_end_ms", "Ctrl+End (ms)"},
    {"ctrl_home_ms", "Ctrl+Home (ms)"},
    {"page_down_ms", "Page Down (ms)"},
    {"click_far_down_ms", "click far down (ms)"},
    {"open_ms", "open: hand over + first paint (ms)"},
    {"open_settled_ms", "open: until all heights settle (ms)"},
    {"peak_mb", "peak memory (MB)"},
    {"hover_move_ms", "hover move (ms)"},
    {"resize_longest_pass_ms", "resize: longest event-loop pass (ms)"},
    {"resize_settled_ms", "resize: until re-wrapped (ms)"},
};

QMap<QString, double> runInChild(const QString& program, const QStringList& arguments, int capSeconds, bool* capped)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    QMap<QString, double> values;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    *capped = false;
    while (!child.waitForFinished(200)) {
        out += child.readAllStandardOutput();
        if (t.elapsed() > capSeconds * 1000) {
            child.kill();
            child.waitForFinished();
            *capped = true;
            break;
        }
    }
    out += child.readAllStandardOutput();
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            values.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
    }
    return values;
}

QMap<QString, double> runInChild(const QString& program, const QString& mode, qint64 bytes, int capSeconds,
                                 bool* capped)
{
    return runInChild(program, {QStringLiteral("--child"), mode, QString::number(bytes)}, capSeconds, capped);
}

QString cell(const QMap<QString, double>& values, const char* key, bool capped)
{
    if (!values.contains(QLatin1String(key)))
        return capped ? QStringLiteral("capped") : QStringLiteral("-");
    return QString::number(values.value(QLatin1String(key)), 'f', 2);
}

int runLong(const QString& program, const QList<double>& sizesMb)
{
    const auto run = [&](const char* shape, double mb, int idleSeconds, bool* capped) {
        return runInChild(program,
                          {QStringLiteral("--long-child"), QLatin1String(shape),
                           QString::number(qint64(mb * 1000 * 1000)), QString::number(idleSeconds)},
                          300, capped);
    };
    std::printf("Long lines in the editing control (offscreen, 900x700 window, %d cores).\n",
                QThread::idealThreadCount());
    std::printf("\nOpening one line: the process's CPU (ms), and per MB to show how it grows.\n");
    std::printf("%-8s %8s %14s %12s %16s %10s\n", "shape", "MB", "open CPU (ms)", "per MB", "keystroke (ms)",
                "peak MB");
    for (const char* shape : {"json", "letter"}) {
        for (double mb : sizesMb) {
            bool capped = false;
            const auto v = run(shape, mb, 0, &capped);
            const QString perMb = v.contains(QStringLiteral("open_cpu_ms"))
                                      ? QString::number(v.value(QStringLiteral("open_cpu_ms")) / mb, 'f', 1)
                                      : cell(v, "open_cpu_ms", capped);
            std::printf("%-8s %8.2f %14s %12s %16s %10s\n", shape, mb, qPrintable(cell(v, "open_cpu_ms", capped)),
                        qPrintable(perMb), qPrintable(cell(v, "keystroke_ms", capped)),
                        qPrintable(cell(v, "peak_mb", capped)));
            std::fflush(stdout);
        }
    }
    std::printf("\nIdle for 10 s with the caret blinking in the line (whole process, %% of one core).\n");
    std::printf("%-8s %8s %12s %8s %8s\n", "shape", "MB", "CPU %", "paints", "layouts");
    const std::pair<const char*, double> idle[] = {{"json", 1}, {"json", 5}, {"letter", 0.2}, {"letter", 1}};
    for (const auto& [shape, mb] : idle) {
        bool capped = false;
        const auto v = run(shape, mb, 10, &capped);
        std::printf("%-8s %8.2f %12s %8s %8s\n", shape, mb, qPrintable(cell(v, "idle_cpu_percent", capped)),
                    qPrintable(cell(v, "idle_paints", capped)), qPrintable(cell(v, "idle_layouts", capped)));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && QByteArray(argv[1]) == "--long-child") {
        QApplication app(argc, argv);
        return runLongChild(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toLongLong(),
                            QByteArray(argv[4]).toInt());
    }
    if (argc >= 4 && QByteArray(argv[1]) == "--child") {
        QApplication app(argc, argv);
        return runChild(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toLongLong());
    }
    QCoreApplication app(argc, argv);
    QList<double> sizesMb;
    bool tables = false, longLines = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--tables")
            tables = true;
        else if (QByteArray(argv[i]) == "--long")
            longLines = true;
        else
            sizesMb.append(QByteArray(argv[i]).toDouble());
    }
    const QString program = QCoreApplication::applicationFilePath();
    if (longLines)
        return runLong(program, sizesMb.isEmpty() ? QList<double>{0.25, 0.5, 1, 2} : sizesMb);
    if (sizesMb.isEmpty())
        sizesMb = {0.01, 1, 10, 50};
    if (tables) {
        std::printf(
            "Document layout on tables: ours, plain text against tables (offscreen, 900x700 window, %d cores).\n",
            QThread::idealThreadCount());
        for (double mb : sizesMb) {
            const qint64 bytes = qint64(mb * 1000 * 1000);
            bool textCapped = false, tablesCapped = false;
            const auto text = runInChild(program, QStringLiteral("ours"), bytes, 300, &textCapped);
            const auto table = runInChild(program, QStringLiteral("tables"), bytes, 300, &tablesCapped);
            std::printf("\n== %.2f MB\n%-40s %12s %12s\n", mb, "figure", "text", "tables");
            for (const Figure& f : figures)
                std::printf("%-40s %12s %12s\n", f.label, qPrintable(cell(text, f.key, textCapped)),
                            qPrintable(cell(table, f.key, tablesCapped)));
            std::fflush(stdout);
        }
        return 0;
    }
    std::printf("Document layout: ours against QTextEdit's own (offscreen, 900x700 window).\n");
    for (double mb : sizesMb) {
        const qint64 bytes = qint64(mb * 1000 * 1000);
        bool bareCapped = false, oursCapped = false, qtCapped = false;
        const auto bare = runInChild(program, QStringLiteral("bare"), bytes, 300, &bareCapped);
        const auto ours = runInChild(program, QStringLiteral("ours"), bytes, 300, &oursCapped);
        // QTextEdit's own layout takes minutes on the largest documents: it is capped.
        const auto qt = runInChild(program, QStringLiteral("qt"), bytes, 240, &qtCapped);
        std::printf("\n== %.2f MB (bare QTextDocument insertion %s ms)\n", mb,
                    qPrintable(cell(bare, "bare_insert_ms", bareCapped)));
        std::printf("%-40s %12s %12s %10s\n", "figure", "ours", "QTextEdit", "Qt/ours");
        for (const Figure& f : figures) {
            QString ratio = QStringLiteral("-");
            if (ours.contains(QLatin1String(f.key)) && qt.contains(QLatin1String(f.key)) &&
                ours.value(QLatin1String(f.key)) > 0)
                ratio = QString::number(qt.value(QLatin1String(f.key)) / ours.value(QLatin1String(f.key)), 'f', 1);
            std::printf("%-40s %12s %12s %10s\n", f.label, qPrintable(cell(ours, f.key, oursCapped)),
                        qPrintable(cell(qt, f.key, qtCapped)), qPrintable(ratio));
        }
        if (bare.contains(QStringLiteral("bare_insert_ms")) && ours.contains(QStringLiteral("open_ms")))
            std::printf("%-40s %12.2f\n", "open / bare insertion (ours)",
                        ours.value(QStringLiteral("open_ms")) / bare.value(QStringLiteral("bare_insert_ms")));
        if (ours.contains(QStringLiteral("peak_mb")))
            std::printf("%-40s %12.2f\n", "peak memory / document size (ours)",
                        ours.value(QStringLiteral("peak_mb")) * 1024 * 1024 / double(bytes));
        std::fflush(stdout);
    }
    return 0;
}
