#include "performance/core/PerformanceStats.h"

#include "performance/core/PercentText.h"

#include <algorithm>
#include <limits>

namespace {
// The percentages of attempts with fewer than 64 correct and 64 incorrect answers, by their count pair's
// number in a reading, computed once by the same rule: looking one up costs less than the division, and
// nearly every attempt is that small.
struct SmallPercentages {
    static constexpr uint32_t limit = ReadAttempts::smallCountLimit;
    double values[limit * limit];
    SmallPercentages()
    {
        for (uint32_t correct = 0; correct < limit; ++correct)
            for (uint32_t incorrect = 0; incorrect < limit; ++incorrect)
                values[correct * limit + incorrect] = AttemptPercentage(int32_t(correct), int32_t(incorrect));
    }
    double of(int32_t correct, int32_t incorrect) const
    {
        if (uint32_t(correct) < limit && uint32_t(incorrect) < limit)
            return values[uint32_t(correct) * limit + uint32_t(incorrect)];
        return AttemptPercentage(correct, incorrect);
    }
    double ofPair(const ReadAttempts& read, uint32_t pair) const
    {
        if (pair < ReadAttempts::firstLargePair)
            return values[pair];
        const auto [correct, incorrect] = read.countsOf(pair);
        return AttemptPercentage(correct, incorrect);
    }
};

// A quiz's figures so far: the sum of its percentages and its best and worst with where they were.
// Only a strictly better or worse attempt moves a place, so the earliest of equals keeps it.
struct Figures {
    double sum = 0;
    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
    size_t highestAt = 0;
    size_t lowestAt = 0;

    // Without branches: a new best or worst comes at no foreseeable attempt. Written as masks, as a
    // compiler turns plain choices back into branches.
    void count(double percent, size_t at)
    {
        sum += percent;
        const size_t higher = size_t(0) - size_t(percent > highest);
        const size_t lower = size_t(0) - size_t(percent < lowest);
        highest = std::max(percent, highest);
        highestAt ^= (highestAt ^ at) & higher;
        lowest = std::min(percent, lowest);
        lowestAt ^= (lowestAt ^ at) & lower;
    }
};

// The texts from a quiz's figures, given the dates of the attempts they name.
void setTexts(quizHistory& quiz, const Figures& figures, std::string_view highestDate, std::string_view lowestDate)
{
    quiz.highest = PercentageText(figures.highest);
    quiz.highestDate.assign(highestDate);
    quiz.lowest = PercentageText(figures.lowest);
    quiz.lowestDate.assign(lowestDate);
    quiz.average = PercentageText(figures.sum / double(quiz.attempts.size()));
}

// The figures of every quiz of a reading, by its number there, from one pass over the reading's
// attempts in the file's order, which is each quiz's own order: the same figures as counting each
// quiz's list alone, without gathering every list from its places. Places are the reading's.
std::vector<Figures> readingFigures(const SmallPercentages& percentages, const ReadAttempts& read)
{
    std::vector<Figures> figures(read.quizCount);
    const uint32_t* const pairs = read.pairs.data();
    const uint32_t* const quizOf = read.quizOf.data();
    for (size_t place = 0; place < read.size(); ++place)
        figures[quizOf[place]].count(percentages.ofPair(read, pairs[place]), place);
    return figures;
}
} // namespace

void CalcStats(std::vector<quizHistory>& quizzes)
{
    static const SmallPercentages percentages;
    std::vector<const ReadAttempts*> readings; // that some of the quizzes view, each once
    for (quizHistory& quiz : quizzes) {
        if (quiz.attempts.empty())
            continue;
        if (const ReadAttempts* read = quiz.attempts.viewedReading()) {
            if (std::find(readings.begin(), readings.end(), read) == readings.end())
                readings.push_back(read);
            continue;
        }
        Figures figures;
        for (size_t i = 0; i < quiz.attempts.size(); ++i) {
            const attempt entry = quiz.attempts[i];
            figures.count(percentages.of(entry.correct, entry.incorrect), i);
        }
        setTexts(quiz, figures, quiz.attempts[figures.highestAt].date, quiz.attempts[figures.lowestAt].date);
    }
    for (const ReadAttempts* read : readings) {
        const std::vector<Figures> figures = readingFigures(percentages, *read);
        // The dates named are all over the text, mostly no longer near at hand: ask for all of them
        // first, so that they come in together rather than one after another.
        for (const Figures& quiz : figures) {
            __builtin_prefetch(read->dates[quiz.highestAt]);
            __builtin_prefetch(read->dates[quiz.lowestAt]);
        }
        for (quizHistory& quiz : quizzes) {
            if (quiz.attempts.empty() || quiz.attempts.viewedReading() != read)
                continue;
            const Figures& own = figures[quiz.attempts.viewedQuiz()];
            setTexts(quiz, own, read->dateAt(own.highestAt), read->dateAt(own.lowestAt));
        }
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
