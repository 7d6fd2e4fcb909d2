#pragma once

class QTextDocument;

// A large plain text keeps its lines some dozens to a paragraph, line separators between
// them (RichTextBox::setText). An edit in such a paragraph would lay out and repaint all
// of its lines at every keystroke: the paragraphs an edit touches are first given a
// paragraph a line, as a smaller text has them. Such paragraphs are marked
// richdoc::GroupedLinesProperty; the text's own separators in them (marked
// richdoc::LiteralSeparatorProperty) are no joins and stay as they are, and so does a
// line separator typed into a paragraph already split.
namespace GroupedLines {

// A paragraph keeps lines together, line separators between them, up to this many lines
// and while it is short of this many characters: its joins all lie in its first
// paragraphChars characters. (A program's insertion before them may leave some further
// on: those lines then stay together, which costs time, never text.)
inline constexpr int paragraphChars = 2048;
inline constexpr int paragraphLines = 64;

// Whether the paragraphs from the one holding `from` to the one holding `to` join lines.
bool anyIn(const QTextDocument& document, int from, int to);

// Turns every line separator that joins lines in those paragraphs into a paragraph
// break with the same paragraph and character format; returns how many it turned.
// Every position keeps its meaning (one character replaces another), and Text() stays
// the same. Done inside the edit block of the edit it makes way for, one undo takes
// back both.
int split(QTextDocument& document, int from, int to);

} // namespace GroupedLines
