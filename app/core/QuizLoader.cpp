#include "app/core/QuizLoader.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <new>

#include "app/core/UntUtils.h"
#include "framework/fwkFile.h"
#include "framework/fwkLines.h"
#include "platform/PathPieces.h"

const char* const kQuizUnableToStartMessage =
    "Unable to start quiz.  Please ensure that the quiz is not currently in use by another application.";
const char* const kQuizNoQuestionsMessage = "The selected quiz does not contain any questions to ask.";

namespace {
constexpr char kEndOfFile = 0x1A;

std::string questionPrefix(int32_t number, int32_t line)
{
    return "Question " + std::to_string(number) + " on line " + std::to_string(line);
}

// Every question block but the last holds at least four non-empty lines (the question, its count and
// two answers), so the records never outgrow this many: the list is sized once instead of being copied
// as it grows, and reserved room that no record fills is never touched.
size_t mostQuestions(std::string_view text)
{
    LineSplitter lines(text);
    size_t contentLines = 0;
    for (lines.SkipEmptyLines(); !lines.AtEnd(); lines.SkipEmptyLines()) {
        lines.Next();
        ++contentLines;
    }
    return contentLines / 4 + 1;
}

// Forgets the quiz held before: no records, no text, nothing to show or ask, and the memory of its records
// given back. The finished, correct and incorrect counts of its run stay until a new run starts, since a
// load that fails leaves them on show.
void forgetQuiz(quiz& target)
{
    std::vector<question>().swap(target.questions);
    target.hasImages = false;
    target.fileText.reset();
    target.content = {};
    target.shownTexts.reset();
    target.questionCount = 0;
    target.shownCount = 0;
    target.askTotal = 0;
}

// A new run over `questionCount` questions: nothing shown, answered or settled yet.
void startRun(quiz& target, int32_t questionCount)
{
    target.questionCount = questionCount;
    target.finishedCount = 0;
    target.shownCount = 0;
    target.correctCount = 0;
    target.incorrectCount = 0;
    target.askTotal = questionCount;
}

// The part of a quiz file's text that holds its lines: an end-of-file mark (0x1A) ends it.
std::string_view quizTextBeforeEndMark(std::string_view text)
{
    return text.substr(0, text.find(kEndOfFile));
}

// Reads lines until one is not empty, adding every line read, empty ones included, to `lineCounter`;
// the result is empty only when the text ended first.
std::string_view readContentLine(LineSplitter& lines, int32_t& lineCounter)
{
    lineCounter += int32_t(lines.SkipEmptyLines()); // the file is at most 1 GiB, so its lines fit
    if (lines.AtEnd())
        return {};
    ++lineCounter;
    return lines.Next();
}

// Reads the answers of a block whose count line said `count`: up to that many content lines into
// `answers`, stopping when the text ends; returns how many were read. A text that ends with empty lines
// still gives the next answer, as an empty one.
int32_t readAnswerLines(LineSplitter& lines, int32_t count, std::array<std::string_view, kMaxAnswers>& answers,
                        int32_t& lineCounter)
{
    const int32_t wanted = std::clamp<int32_t>(count, 0, kMaxAnswers);
    int32_t stored = 0;
    while (stored < wanted && !lines.AtEnd())
        answers[size_t(stored++)] = readContentLine(lines, lineCounter);
    return stored;
}

} // namespace

questionLines QuestionLinesOf(const quiz& q, const question& record)
{
    questionLines out;
    out.answerCount = record.answerCount;
    if (record.start >= record.end || record.end > q.content.size())
        return out;
    LineSplitter lines(q.content.substr(record.start, record.end - record.start));
    int32_t lineCounter = 0;
    out.text = readContentLine(lines, lineCounter);
    readContentLine(lines, lineCounter); // the count line, already judged by the loader
    readAnswerLines(lines, record.answerCount, out.answers, lineCounter);
    return out;
}

std::string ReadQuizText(std::shared_ptr<const std::string> text, quiz& target, CountLineProblem* stoppedAt)
{
    const std::string_view bytes = text ? std::string_view(*text) : std::string_view();
    return ReadQuizBytes(std::shared_ptr<const void>(std::move(text)), bytes, target, stoppedAt);
}

std::string ReadQuizBytes(std::shared_ptr<const void> owner, std::string_view bytes, quiz& target,
                          CountLineProblem* stoppedAt)
{
    forgetQuiz(target);
    // The records place their lines by 32-bit offsets.
    if (bytes.size() > size_t(kMaxQuizFileBytes))
        return kQuizUnableToStartMessage;
    target.fileText = std::move(owner);

    const std::string_view text = quizTextBeforeEndMark(bytes);
    target.content = text;
    target.questions.reserve(mostQuestions(text));
    LineSplitter lines(text);
    std::string error;
    int32_t lineCounter = 0; // the file is at most 1 GiB, so its lines fit
    int32_t number = 0;
    while (!lines.AtEnd() && error.empty()) {
        const std::string_view questionLine = readContentLine(lines, lineCounter);
        if (questionLine.empty())
            break;
        const int32_t questionLineNumber = lineCounter;
        ++number;
        question& record = target.questions.emplace_back();
        record.start = uint32_t(questionLine.data() - text.data());
        if (PosNoCase("[Image:", questionLine) > 0)
            target.hasImages = true;

        const std::string_view countLine = readContentLine(lines, lineCounter);
        const int32_t countLineNumber = lineCounter;
        if (countLine.empty()) {
            error = questionPrefix(number, questionLineNumber) + " does not indicate how many possible answers it has.";
        } else if (!IsCountText(countLine)) {
            error = questionPrefix(number, questionLineNumber) +
                    " does not correctly indicate how many possible answers it has.";
        } else if (const int count = CountTextValue(countLine); count < 2 || count > kMaxAnswers) {
            error = questionPrefix(number, questionLineNumber) + " indicates that it has " + std::string(countLine) +
                    " possible answers.  However, questions can only have from 2 to 6 possible answers.";
        } else {
            record.answerCount = int8_t(count);
            std::array<std::string_view, kMaxAnswers> answers;
            const int32_t stored = readAnswerLines(lines, count, answers, lineCounter);
            if (stored < count)
                error = questionPrefix(number, questionLineNumber) + " indicates that it has " +
                        std::to_string(count) + ", however the quiz only contains " + std::to_string(stored) +
                        " answers.";
        }
        record.end = uint32_t(lines.Position());
        if (stoppedAt && !countLine.empty() && record.answerCount == 0) // the count line was refused
            *stoppedAt = {countLineNumber, countLine};
    }

    startRun(target, number);
    if (number < 1)
        error = kQuizNoQuestionsMessage;
    return error;
}

std::string LoadQuizRecords(const std::string& fileName, quiz& target, bool& opened, CountLineProblem* stoppedAt)
{
    target.imageName.clear();
    forgetQuiz(target);

    // A folder, a pipe or a device counts as a file that cannot be opened, as does one over the cap, and
    // one whose bytes or records do not fit in memory.
    auto bytes = std::make_shared<std::string>();
    opened = ReadWholeFile(fileName, size_t(kMaxQuizFileBytes), *bytes) == FileReadResult::Ok;
    if (!opened)
        return kQuizUnableToStartMessage;

    std::string error;
    try {
        error = ReadQuizText(std::move(bytes), target, stoppedAt);
    } catch (const std::bad_alloc&) {
        forgetQuiz(target);
        opened = false;
        return kQuizUnableToStartMessage;
    }
    target.imageName.clear();
    FreeImage(target.image);
    target.folder = QuizFolder(fileName);
    return error;
}

std::string QuizFolder(const std::string& fileName)
{
    if (const std::string_view folder = FolderPart(fileName); !folder.empty())
        return std::string(folder);
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    if (ec || folder.empty())
        return "./";
    return WithTrailingSlash(folder);
}
