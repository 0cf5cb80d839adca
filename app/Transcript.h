// The question transcript of the main window: the questions asked, the result of each answer and the
// final score, one line after another in a read-only text area. The window owns the text area; this class
// only writes into it. Lines are appended through one cursor kept at the end, so adding to a long
// transcript costs no more than adding to a short one. A line shows at most kMaxTranscriptLineBytes of its
// bytes, then "…": laying out and walking a longer one keeps the window from answering for seconds to
// minutes, and nobody reads that far. The quiz itself keeps the whole text.
#pragma once

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cstddef>
#include <string>
#include <string_view>

class QTextEdit;
struct QuestionLineParts;

inline constexpr size_t kMaxTranscriptLineBytes = 64 * 1024;

// Laying out a line with no break opportunity takes time that grows with the square of its length, so
// runs of more than this many characters without a space or tab (only hostile files have them) get an
// invisible break opportunity (U+200B) after every this many, never inside a surrogate pair.
inline constexpr qsizetype kMaxUnbrokenRun = 1000;
QString WithBreakOpportunities(const QString& text);

// What is left of one transcript line's allowance; once it was cut, nothing more of it is shown.
struct LineAllowance {
    size_t bytesLeft = kMaxTranscriptLineBytes;
    bool cut = false;
};

// Inserts the bytes at `end`, read as the whole of them reads; a CR inside (the verbose form of a
// referencing answer) starts a new line with an allowance of its own.
void InsertBoundedText(QTextCursor& end, std::string_view text, const QTextCharFormat& format, LineAllowance& line);

class Transcript {
public:
    // Plain lines are black; the result of a wrong answer is red. Picture tags are blue and underlined.
    enum class Ink { Plain, Incorrect };

    explicit Transcript(QTextEdit* area);

    void Clear();
    void AppendLine(const std::string& text, Ink ink = Ink::Plain);
    // The question line, its picture tag (if any) shown as a link: whole, or where the line's allowance
    // cannot hold all of it, not at all.
    void AppendQuestionLine(const QuestionLineParts& parts);
    void ScrollToEnd();

private:
    void StartLine();

    QTextEdit* area;
    QTextCursor end;
    bool hasLines = false;
    QTextCharFormat plainFormat;
    QTextCharFormat incorrectFormat;
    QTextCharFormat linkFormat;
};
