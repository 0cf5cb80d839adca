// One character cursor over the question transcript, walking it character by character across line
// ends. The lines are the text area's display lines, wrapped ones included, with their line breaks
// removed, so a walk never stops on a line break and goes from the last character of a line straight to
// the first of the next non-empty one. Lines count from 0, columns from 1; the null character means
// "none".
#pragma once

#include <QChar>
#include <QString>

class QTextEdit;

// Attaches the text area (nothing owned); the position becomes (-1, -1).
void SetRichEdit(QTextEdit* area);
QTextEdit* GetRichEdit();

// Makes (line, column) current when it names a character; otherwise false and nothing changes.
bool SetCharPos(int line, int column);
// The character left of the caret becomes current; false (nothing changes) at the start of a line.
bool CaretToCharPos();
// (-1, -1) when no text area is attached.
void GetCharPos(int& line, int& column);

QChar CurrentChar();
// Steps forward or back, skipping empty lines; off either end the result is the null character and the
// position stays invalid until the next SetCharPos or CaretToCharPos.
QChar NextChar();
QChar PrevChar();

// Up to count characters from the current one forward. The position is kept.
QString ReadChars(int count);
// From (line1, column1) up to and including (line2, column2), or to the end of the text. The position is kept.
QString ReadCharRange(int line1, int column1, int line2, int column2);

// Removes CR and LF, and the paragraph and line separators a text document may hold.
QString StripLineBreaks(const QString& text);
