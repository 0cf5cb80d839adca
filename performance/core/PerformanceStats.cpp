/*
 * Turns a quiz's recorded attempts into summary texts, and those into the texts of the labels.
 * CalcStats stores the summaries in each quizHistory and PerformanceLabelTextsFor only copies them
 * from there, so CalcStats has to run first, and again after attempts change, for the labels to be
 * current. The most recent score and the selected attempt's figures are read straight from the
 * attempts and need no such call.
 */
#include "performance/core/PerformanceStats.h"

#include "framework/fwkPercentText.h"

#include <string>
#include <string_view>

void CalcStats(std::vector<quizHistory>& quizzes)
{
    for (quizHistory& quiz : quizzes) {
        // A quiz without attempts keeps whatever its summary texts held before. The skip also
        // keeps the null marks below from being dereferenced and the average from dividing by
        // zero.
        if (quiz.attempts.empty())
            continue;
        double sum = 0;
        double highest = 0, lowest = 0;
        // Null until the first attempt, which therefore sets both marks whatever its percentage;
        // in a history of nothing but 0 percent, no attempt would beat the starting 0 of highest.
        const attempt* highestAttempt = nullptr;
        const attempt* lowestAttempt = nullptr;
        for (const attempt& entry : quiz.attempts) {
            const double percent = AttemptPercentage(entry.correct, entry.incorrect);
            sum += percent;
            // Only a strictly better or worse attempt moves the mark: of equals, the earliest gives the date.
            if (!highestAttempt || percent > highest) {
                highest = percent;
                highestAttempt = &entry;
            }
            if (!lowestAttempt || percent < lowest) {
                lowest = percent;
                lowestAttempt = &entry;
            }
        }
        quiz.highest = PercentageText(highest);
        quiz.highestDate = std::string(quiz.date(*highestAttempt));
        quiz.lowest = PercentageText(lowest);
        quiz.lowestDate = std::string(quiz.date(*lowestAttempt));
        quiz.average = PercentageText(sum / double(quiz.attempts.size()));
    }
}

PerformanceLabelTexts PerformanceLabelTextsFor(const quizHistory* quiz, int32_t selectedAttempt)
{
    // Listed in the order of PerformanceLabel, because add uses the enumerator's value as the
    // index.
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
        // The last attempt in the list counts as the most recent; no dates are compared.
        add(PerformanceLabel::MostRecentScore, quiz->attempts.back().score());
        add(PerformanceLabel::MostRecentDate, quiz->date(quiz->attempts.back()));
    }
    if (selectedAttempt < 0 || size_t(selectedAttempt) >= quiz->attempts.size())
        return texts;
    const attempt& selected = quiz->attempts[size_t(selectedAttempt)];
    // Counted from one, so index 0 reads "Attempt: 1"; widened first, so that adding 1 cannot
    // overflow int32_t.
    add(PerformanceLabel::Attempt, std::to_string(int64_t{selectedAttempt} + 1));
    add(PerformanceLabel::Date, quiz->date(selected));
    add(PerformanceLabel::Correct, std::to_string(selected.correct));
    add(PerformanceLabel::Incorrect, std::to_string(selected.incorrect));
    add(PerformanceLabel::Total, std::to_string(selected.total()));
    add(PerformanceLabel::Score, selected.score());
    return texts;
}
