#include "app/core/QuizRecords.h"

#include <algorithm>

#include "app/core/QuizLoader.h"
#include "framework/fwkLines.h"

namespace {
// A block is read from a stretch of the text that grows until the reading ends inside it: reading
// from the whole rest of the text would search it all for a line end kind the file never uses.
constexpr size_t kFirstStretchBytes = 512;

// Reads the block at the start of `text` into `out`. False when the reading reached the end of `text`,
// where more text could have given other lines.
bool readBlock(std::string_view text, int32_t answerCount, questionLines& out)
{
    LineSplitter lines(text);
    int32_t lineCounter = 0;
    out.text = ReadContentLine(lines, lineCounter);
    ReadContentLine(lines, lineCounter); // the count line, already judged by the loader
    out.answers = {};
    ReadAnswerLines(lines, answerCount, out.answers, lineCounter);
    return lines.Position() < text.size();
}
} // namespace

questionLines QuestionLinesOf(const quiz& q, const question& record)
{
    questionLines out;
    out.answerCount = record.answerCount;
    if (record.start >= q.content.size())
        return out;
    const std::string_view rest = q.content.substr(record.start);
    for (size_t stretch = kFirstStretchBytes;; stretch *= 2) {
        if (stretch >= rest.size()) {
            readBlock(rest, record.answerCount, out);
            return out;
        }
        if (readBlock(rest.substr(0, stretch), record.answerCount, out))
            return out;
    }
}

std::string_view CorrectTextOf(const quiz& q, const question& record)
{
    if (record.correctTextEntry == 0 || !q.shownTexts || record.correctTextEntry > q.shownTexts->size())
        return {};
    return (*q.shownTexts)[record.correctTextEntry - 1];
}
