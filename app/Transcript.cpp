/*
 * Writes coloured lines into a text area through one kept cursor. Both append methods open a line
 * with StartLine and then pass their pieces to InsertBoundedText. The pieces of a line share one
 * LineAllowance, which makes the byte limit hold for the line as a whole and not for each piece.
 */
#include "app/Transcript.h"

#include <QColor>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextEdit>

#include "app/core/QuestionPresentation.h"
#include "framework/fwkText.h"
#include "framework/qt/fwkScreenText.h"

QString WithBreakOpportunities(const QString& text)
{
    if (text.size() <= kMaxUnbrokenRun)
        return text;
    QString result;
    result.reserve(text.size() + text.size() / kMaxUnbrokenRun);
    qsizetype run = 0;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // With 2500 letters in a row, breaks go in before the 1001st and the 2001st. At a low
            // surrogate the break waits for the next character, which keeps the pair together.
            run = 0;
        } else if (++run > kMaxUnbrokenRun && !c.isLowSurrogate()) {
            result += QChar(0x200B);
            run = 1;
        }
        result += c;
    }
    return result;
}

void InsertBoundedText(QTextCursor& end, std::string_view text, const QTextCharFormat& format, LineAllowance& line)
{
    const ByteReading reading = ReadingOfBytes(text);
    for (size_t start = 0;;) {
        const size_t cr = text.find('\r', start);
        const std::string_view piece = text.substr(start, cr == std::string_view::npos ? cr : cr - start);
        if (!piece.empty() && !line.cut) {
            const QString shown = ScreenText(piece, reading, line.bytesLeft);
            // A piece exactly as long as the allowance is not cut; it leaves 0, and the next
            // non-empty piece is then marked as cut.
            line.cut = piece.size() > line.bytesLeft;
            line.bytesLeft = line.cut ? 0 : line.bytesLeft - piece.size();
            end.insertText(WithBreakOpportunities(shown), format);
        }
        if (cr == std::string_view::npos)
            return;
        end.insertBlock(QTextBlockFormat(), format);
        line = LineAllowance();
        start = cr + 1;
    }
}

Transcript::Transcript(QTextEdit* area) : area(area), end(area->document())
{
    plainFormat.setForeground(QColor(0, 0, 0));
    plainFormat.setFontUnderline(false);
    incorrectFormat = plainFormat;
    incorrectFormat.setForeground(QColor(255, 0, 0));
    linkFormat = plainFormat;
    // Must stay equal to kPictureLinkColour, which PictureLinks compares exactly; another shade
    // here would end both the hand cursor and the clicks.
    linkFormat.setForeground(QColor(0, 0, 255));
    linkFormat.setFontUnderline(true);
}

void Transcript::Clear()
{
    area->clear();
    end = QTextCursor(area->document());
    end.movePosition(QTextCursor::End);
    hasLines = false;
}

void Transcript::StartLine()
{
    // An empty document already has one block, so the first line uses it; inserting one there
    // would leave a blank line at the top.
    if (hasLines)
        end.insertBlock(QTextBlockFormat(), plainFormat);
    hasLines = true;
}

void Transcript::AppendLine(const std::string& text, Ink ink)
{
    StartLine();
    LineAllowance line;
    InsertBoundedText(end, text, ink == Ink::Incorrect ? incorrectFormat : plainFormat, line);
    end.setCharFormat(plainFormat);
}

void Transcript::AppendQuestionLine(const QuestionLineParts& parts)
{
    StartLine();
    LineAllowance line;
    InsertBoundedText(end, parts.before, plainFormat, line);
    // With 6 bytes left, a tag of 10 bytes goes to the other branch and the text after it is left
    // out too.
    if (parts.hasTag && parts.tag.size() <= line.bytesLeft) {
        InsertBoundedText(end, parts.tag, linkFormat, line);
        InsertBoundedText(end, parts.after, plainFormat, line);
    } else if (parts.hasTag) {
        // A cut tag would link to a picture the line does not name: it is shown whole or not at all,
        // and here only the ellipsis stands for it.
        line.bytesLeft = 0;
        InsertBoundedText(end, parts.tag, plainFormat, line);
    }
    end.setCharFormat(plainFormat);
}

// Appending does not scroll, and the maximum is read at the moment of the call, so this belongs
// after the last append.
void Transcript::ScrollToEnd()
{
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum());
}
