/*
 * Identifies questions by the bytes of their question lines, so that questions noted in one run
 * can be found again among a quiz's records. MissedQuestionLines turns numbers into lines,
 * QuestionsWithLines turns lines back into numbers, and StartReviewRun builds a run from such
 * numbers. The lines are views into the quiz's content, which must stay alive and unchanged while
 * they are used.
 */
#include "app/core/MissedQuestions.h"

#include <algorithm>
#include <unordered_set>

namespace {
// The question line of a record, as QuestionLinesOf reads it (empty lines passed over, CR LF, CR and LF
// ending it) without reading the rest of the block: finding a quiz's questions reads every one of them.
std::string_view questionLineOf(const quiz& q, const question& record)
{
    // A start beyond the text would make substr throw, so such a record reads as an empty line.
    if (record.start >= q.content.size())
        return {};
    const std::string_view text = q.content;
    auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    size_t begin = record.start;
    while (begin < text.size() && isLineEnd(text[begin]))
        ++begin;
    size_t end = begin;
    while (end < text.size() && !isLineEnd(text[end]))
        ++end;
    return text.substr(begin, end - begin);
}
} // namespace

std::vector<std::string_view> MissedQuestionLines(const quiz& run, std::vector<int32_t> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    // unique drops only neighbouring repeats, hence the sort before it: 5, 2, 5 becomes 2, 5.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string_view> lines;
    std::unordered_set<std::string_view> seen;
    for (int32_t number : numbers) {
        if (number < 1 || size_t(number) > run.questions.size())
            continue;
        const std::string_view line = questionLineOf(run, run.questions[size_t(number - 1)]);
        if (seen.insert(line).second)
            lines.push_back(line);
    }
    return lines;
}

std::vector<int32_t> QuestionsWithLines(const quiz& q, const std::vector<question>& records,
                                        const std::vector<std::string_view>& lines)
{
    std::vector<int32_t> numbers;
    if (lines.empty())
        return numbers;
    const std::unordered_set<std::string_view> wanted(lines.begin(), lines.end());
    // Records that share a wanted line are all returned, so one stored line can bring back several
    // questions.
    for (size_t i = 0; i < records.size(); ++i)
        if (wanted.contains(questionLineOf(q, records[i])))
            numbers.push_back(int32_t(i + 1));
    return numbers;
}

std::vector<int32_t> QuestionsWithLines(const quiz& q, const std::vector<question>& records,
                                        const std::vector<std::string>& lines)
{
    return QuestionsWithLines(q, records, std::vector<std::string_view>(lines.begin(), lines.end()));
}

void StartReviewRun(quiz& run, const std::vector<question>& records, const std::vector<int32_t>& numbers)
{
    run.questions.clear();
    run.questions.reserve(numbers.size());
    for (int32_t number : numbers) {
        if (number < 1 || size_t(number) > records.size())
            continue;
        question record = records[size_t(number - 1)];
        // The copy becomes unasked so that ChooseQuestion can pick it, and loses its text entry
        // because the shownTexts that entry counts into are dropped below.
        record.asked = false;
        record.correctTextEntry = 0;
        run.questions.push_back(record);
    }
    run.shownTexts.reset();
    run.imageName.clear();
    FreeImage(run.image);
    // Counted from the records kept, since numbers out of range were passed over.
    run.questionCount = int32_t(run.questions.size());
    run.askTotal = run.questionCount;
    run.finishedCount = 0;
    run.shownCount = 0;
    run.correctCount = 0;
    run.incorrectCount = 0;
}
