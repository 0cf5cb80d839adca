#include "performance/core/PerformanceStats.h"

#include "performance/core/PercentText.h"

namespace {
// The percentages of attempts with fewer than 64 correct and 64 incorrect answers, computed once by the
// same rule: looking one up costs less than the division, and nearly every attempt is that small.
struct SmallPercentages {
    static constexpr uint32_t limit = 64;
    double values[limit][limit];
    SmallPercentages()
    {
        for (uint32_t correct = 0; correct < limit; ++correct)
            for (uint32_t incorrect = 0; incorrect < limit; ++incorrect)
                values[correct][incorrect] = AttemptPercentage(int32_t(correct), int32_t(incorrect));
    }
    double of(const attempt& entry) const
    {
        if (uint32_t(entry.correct) < limit && uint32_t(entry.incorrect) < limit)
            return values[entry.correct][entry.incorrect];
        return AttemptPercentage(entry.correct, entry.incorrect);
    }
};
} // namespace

void CalcStats(std::vector<quizHistory>& quizzes)
{
    static const SmallPercentages percentages;
    for (quizHistory& quiz : quizzes) {
        if (quiz.attempts.empty())
            continue;
        double sum = 0;
        double highest = percentages.of(quiz.attempts[0]), lowest = highest;
        size_t highestAt = 0, lowestAt = 0;
        for (size_t i = 0; i < quiz.attempts.size(); ++i) {
            const double percent = percentages.of(quiz.attempts[i]);
            sum += percent;
            // Chosen without branches: a new best or worst comes at no foreseeable attempt.
            const bool higher = percent > highest, lower = percent < lowest;
            highest = higher ? percent : highest;
            highestAt = higher ? i : highestAt;
            lowest = lower ? percent : lowest;
            lowestAt = lower ? i : lowestAt;
        }
        quiz.highest = PercentageText(highest);
        quiz.highestDate.assign(quiz.attempts[highestAt].date);
        quiz.lowest = PercentageText(lowest);
        quiz.lowestDate.assign(quiz.attempts[lowestAt].date);
        quiz.average = PercentageText(sum / double(quiz.attempts.size()));
    }
}

PerformanceLabelTexts PerformanceLabelTextsFor(const quizHistory* quiz, int32_t selectedAttempt)
{
    PerformanceLabelTexts texts = {
        "Average: ", "Quiz Attempts: ", "Highest Score: ", "Highest Score Date: ", "Lowest Score: ",
        "Lowest Score Date: ", "Most Recent Score: ", "Most Recent Date: ", "Attempt: ", "Date: ",
        "Correct: ", "Incorrect: ", "Total: ", "Score: ",
    };
    if (!quiz)
        return texts;
    auto add = [&texts](PerformanceLabel label, std::string_view value) {
        texts[static_cast<size_t>(label)] += value;
    };
    add(PerformanceLabel::Average, quiz->average);
    add(PerformanceLabel::Attempts, std::to_string(quiz->attemptCount));
    add(PerformanceLabel::Highest, quiz->highest);
    add(PerformanceLabel::HighestDate, quiz->highestDate);
    add(PerformanceLabel::Lowest, quiz->lowest);
    add(PerformanceLabel::LowestDate, quiz->lowestDate);
    if (!quiz->attempts.empty()) {
        add(PerformanceLabel::MostRecentScore, quiz->attempts.back().score);
        add(PerformanceLabel::MostRecentDate, quiz->attempts.back().date);
    }
    if (selectedAttempt < 0 || size_t(selectedAttempt) >= quiz->attempts.size())
        return texts;
    const attempt& selected = quiz->attempts[size_t(selectedAttempt)];
    add(PerformanceLabel::Attempt, std::to_string(int64_t{selectedAttempt} + 1));
    add(PerformanceLabel::Date, selected.date);
    add(PerformanceLabel::Correct, std::to_string(selected.correct));
    add(PerformanceLabel::Incorrect, std::to_string(selected.incorrect));
    add(PerformanceLabel::Total, std::to_string(selected.total));
    add(PerformanceLabel::Score, selected.score);
    return texts;
}
