#include "performance/core/PerformanceStats.h"

#include "framework/fwkPercentText.h"

#include <string>
#include <string_view>

namespace {
// The percentage of an attempt, looked up where its counts are small.
double percentageOf(const double* small, int32_t correct, int32_t incorrect)
{
    if (uint32_t(correct) < smallPercentageCounts && uint32_t(incorrect) < smallPercentageCounts)
        return small[uint32_t(correct) * smallPercentageCounts + uint32_t(incorrect)];
    return AttemptPercentage(correct, incorrect);
}

// The texts from a quiz's figures, given the attempts they name and the texts of its best and worst
// percentages.
void setTexts(quizHistory& quiz, const QuizFigures& figures, const attempt& highest, std::string_view highestText,
              const attempt& lowest, std::string_view lowestText)
{
    quiz.highest.assign(highestText);
    quiz.highestDate.assign(highest.date);
    quiz.lowest.assign(lowestText);
    quiz.lowestDate.assign(lowest.date);
    quiz.average = PercentageText(figures.sum() / double(quiz.attempts.size()));
}
} // namespace

void CalcStats(std::vector<quizHistory>& quizzes)
{
    const double* const small = SmallAttemptPercentages();
    // A reading counted the figures of its quizzes as it read them. The attempts they name are all
    // over the text, mostly no longer near at hand: ask for all of their dates first, so that they come
    // in together rather than one after another.
    for (const quizHistory& quiz : quizzes) {
        if (const ReadAttempts* read = quiz.attempts.viewedReading()) {
            const QuizFigures& figures = read->figures[quiz.attempts.viewedQuiz()];
            __builtin_prefetch(read->dates[figures.highestAt()]);
            __builtin_prefetch(read->dates[figures.lowestAt()]);
        }
    }
    for (quizHistory& quiz : quizzes) {
        if (quiz.attempts.empty())
            continue;
        if (const ReadAttempts* read = quiz.attempts.viewedReading()) {
            // A reading made the score texts of its attempts from their percentages by the same rule.
            const QuizFigures& figures = read->figures[quiz.attempts.viewedQuiz()];
            const attempt highest = read->at(figures.highestAt()), lowest = read->at(figures.lowestAt());
            setTexts(quiz, figures, highest, highest.score, lowest, lowest.score);
            continue;
        }
        QuizFigures figures;
        for (size_t i = 0; i < quiz.attempts.size(); ++i) {
            const attempt entry = quiz.attempts[i];
            figures.count(percentageOf(small, entry.correct, entry.incorrect), i);
        }
        setTexts(quiz, figures, quiz.attempts[figures.highestAt()], PercentageText(figures.highest()),
                 quiz.attempts[figures.lowestAt()], PercentageText(figures.lowest()));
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
