// Reads arbitrary bytes as performance.dat, computes everything the window shows, and checks that
// rewriting what was read (with the unread tail) reads back as the same history.
#include "framework/fwkPercentText.h"
#include "performance/core/PerformanceFile.h"
#include "performance/core/PerformanceGraph.h"
#include "performance/core/PerformanceStats.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameHistory(const std::vector<quizHistory>& a, const std::vector<quizHistory>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t q = 0; q < a.size(); ++q) {
        if (a[q].name != b[q].name || a[q].attempts.size() != b[q].attempts.size())
            return false;
        for (size_t i = 0; i < a[q].attempts.size(); ++i) {
            const attempt &x = a[q].attempts[i], &y = b[q].attempts[i];
            if (a[q].date(x) != b[q].date(y) || x.correct != y.correct || x.incorrect != y.incorrect)
                return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PerformanceReading reading = ReadPerformanceText(text);
    CalcStats(reading.quizzes);
    for (size_t q = 0; q < reading.quizzes.size(); ++q) {
        const quizHistory& quiz = reading.quizzes[q];
        check(quiz.attemptCount > 0 && size_t(quiz.attemptCount) == quiz.attempts.size());
        check(q == 0 || CompareQuizNames(reading.quizzes[q - 1].name, quiz.name) < 0);
        PerformanceLabelTextsFor(&quiz, quiz.attemptCount - 1);
        const GraphScroll scroll = GraphScrollForQuiz(quiz.attemptCount);
        const GraphPicture picture = LayoutGraph(&quiz, scroll.maximum, scroll.selectedAttempt, 353, 163);
        check(picture.dots.size() == size_t(std::min(quiz.attemptCount, graphAttemptsInView)));
        for (const GraphPoint& dot : picture.dots)
            check(dot.y >= 0 && dot.y <= 162 && GetDotIndex(picture.dots, dot.x, dot.y) >= 0);
    }
    check(reading.unreadTail.size() <= size);
    // A reading that could not be made keeps nothing of the text.
    check(reading.state == HistoryReadState::Read || (reading.quizzes.empty() && reading.unreadTail.empty()));

    std::string rewritten = PerformanceRecordsText(reading.quizzes) + reading.unreadTail;
    const PerformanceReading again = ReadPerformanceText(rewritten);
    check(sameHistory(reading.quizzes, again.quizzes));
    check(again.unreadTail == reading.unreadTail);

    // Copies of the quizzes stand on their own once the reading and the text are gone, also after an
    // attempt is added to them.
    std::vector<quizHistory> copies = again.quizzes;
    rewritten.assign(rewritten.size(), '#');
    if (!copies.empty())
        AddAttempt(copies, copies.front().name, reading.unreadTail, 1, 0);
    reading = PerformanceReading{};
    for (const quizHistory& quiz : copies) {
        for (const attempt& entry : quiz.attempts) {
            check(entry.score() == PercentageText(AttemptPercentage(entry.correct, entry.incorrect)));
            const std::string_view date = quiz.date(entry);
            check(std::string(date).size() == entry.dateLength); // reads every byte of the date
        }
    }
    return 0;
}
