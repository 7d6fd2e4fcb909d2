// libFuzzer target: any bytes as a text file is read, then the text, repeated until its
// lines may pass the length from which they are kept in pieces, cut into pieces as the
// editing control keeps it. Taking the marks out again must give back the text, every
// position kept must still stand at its character, and the places of the text without
// the marks must map to the document's positions and back.
#include "platform/richdoc/LinePieces.h"
#include "platform/text/TextEncoding.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TextFile::Decoded decoded = TextFile::decode(QByteArrayView(data, qsizetype(size)));
    if (decoded.text.isEmpty())
        return 0;
    QString text;
    while (text.size() <= richdoc::linePiecesFrom + 1)
        text += decoded.text;

    const std::vector<qsizetype> cuts = richdoc::linePieceCuts(text);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (cuts[i] <= 0 || cuts[i] >= text.size() || (i > 0 && cuts[i] <= cuts[i - 1]))
            std::abort(); // a cut outside the text, or out of order
    }
    // Every thousandth position is carried through the cutting.
    std::vector<qsizetype> positions;
    for (qsizetype p = 0; p < text.size(); p += 997)
        positions.push_back(p);
    const std::vector<qsizetype> kept = positions;
    QString pieces = text;
    const std::vector<qsizetype> marks = richdoc::cutIntoPieces(pieces, cuts, positions);
    if (marks.size() != cuts.size() || pieces.size() != text.size() + qsizetype(cuts.size()))
        std::abort();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (pieces.at(positions[i]) != text.at(kept[i]))
            std::abort(); // a position moved off its character
    }
    std::vector<int> markPositions;
    for (qsizetype m : marks) {
        if (pieces.at(m) != QChar::ParagraphSeparator)
            std::abort();
        markPositions.push_back(int(m));
    }
    if (richdoc::withoutMarks(pieces, markPositions) != text)
        std::abort(); // the text written would differ from the text read
    for (qsizetype at = 0; at < text.size(); at += 331) {
        const int position = richdoc::positionOf(at, markPositions);
        if (pieces.at(position) != text.at(at) || richdoc::placeOf(position, markPositions) != at)
            std::abort();
    }
    return 0;
}
