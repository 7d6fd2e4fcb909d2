// libFuzzer target: any bytes through the RTF reader. It must return, in time linear
// in the input, with a document whose text holds no character the document keeps for
// its own structure except where the document put it: a frame mark (U+FDD0 before each
// table cell or frame, U+FDD1 at the end of each table or frame) only for a table or
// frame the reader built, and no line end at all (a paragraph is a block, not a CR or
// LF in its text).
#include "platform/rtf/RtfReader.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr QChar FrameStart(0xFDD0);
constexpr QChar FrameEnd(0xFDD1);

[[noreturn]] void fail(const char* what, qsizetype at)
{
    std::fprintf(stderr, "fuzz_rtf: %s at %lld\n", what, static_cast<long long>(at));
    std::abort();
}

// Every frame inside `frame`: a start mark before each table cell (a merged cell once)
// or before the frame, and an end mark at its end; returns how many marks that is.
qsizetype checkFrameMarks(const QTextDocument& document, const QTextFrame& frame)
{
    qsizetype marks = 0;
    for (const QTextFrame* child : frame.childFrames()) {
        if (!child)
            fail("null frame", -1);
        const auto startsAt = [&](int position) {
            if (document.characterAt(position) != FrameStart)
                fail("no frame start mark where a frame starts", position);
            ++marks;
        };
        if (const auto* table = qobject_cast<const QTextTable*>(child)) {
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (!cell.isValid())
                        fail("a table cell that is not there", table->firstPosition());
                    if (cell.row() == r && cell.column() == c)
                        startsAt(cell.firstPosition() - 1);
                }
            }
        } else {
            startsAt(child->firstPosition() - 1);
        }
        if (document.characterAt(child->lastPosition()) != FrameEnd)
            fail("no frame end mark where a frame ends", child->lastPosition());
        ++marks;
        marks += checkFrameMarks(document, *child);
    }
    return marks;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QTextDocument document;
    QElapsedTimer timer;
    timer.start();
    readRtf(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), document);
    // A read that takes seconds for a few kilobytes has gone quadratic (or worse): the
    // bound is far above what a linear read takes, even instrumented on a busy machine.
    if (timer.elapsed() > 5000 + qint64(size) / 10)
        fail("a read slower than linear", timer.elapsed());

    const QString text = document.toRawText();
    qsizetype marks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == FrameStart || c == FrameEnd)
            ++marks;
        else if (c == u'\r' || c == u'\n')
            fail("a line end inside the text", i);
    }
    // Each mark the frames account for is where they say; any other is stray.
    if (checkFrameMarks(document, *document.rootFrame()) != marks)
        fail("a frame mark of no frame", marks);
    return 0;
}
