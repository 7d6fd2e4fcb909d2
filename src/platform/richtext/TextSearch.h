#pragma once

#include <QFlags>
#include <QStringView>

// Finding text in a document's raw text (one character per position).
namespace TextSearch {
// The values are the control's numeric find options, which the application keeps.
enum class Option { WholeWord = 2, MatchCase = 4 };
Q_DECLARE_FLAGS(Options, Option)
Q_DECLARE_OPERATORS_FOR_FLAGS(Options)

// The options among the numeric ones (2 whole word, 4 match case); other bits mean nothing.
constexpr Options optionsFromBits(int bits)
{
    return Options::fromInt(bits) & (Option::WholeWord | Option::MatchCase);
}
constexpr int bitsOf(Options options)
{
    return options.toInt();
}

// The position of the first match that lies in [start, end) (end -1: to the end of the
// text), or -1; an empty `what` matches nothing. Whole word: the match is not preceded
// or followed by a letter, digit, underscore or combining mark. Without MatchCase,
// characters compare by Unicode simple case folding, which keeps a match as long as
// `what`. A match never begins or ends inside a surrogate pair.
qsizetype find(QStringView text, QStringView what, qsizetype start, qsizetype end, Options options);
} // namespace TextSearch
