/*
 * Applies one judged answer to the quiz's counters, which the two text builders then only read.
 * Completion compares finishedCount with questionCount, so re-asked questions raise askTotal
 * without moving the goal.
 */
#include "app/core/QuizScoring.h"

#include "framework/fwkPercentText.h"

AnswerOutcome MarkAnswer(quiz& q, int32_t questionNumber, bool correct, bool reaskUntilCorrect)
{
    AnswerOutcome outcome;
    // The lower bound is tested first, so the cast never sees a negative number; a rejected number
    // changes no counter.
    if (questionNumber < 1 || size_t(questionNumber) > q.questions.size())
        return outcome;
    question& record = q.questions[size_t(questionNumber - 1)];
    outcome.counted = true;
    outcome.correct = correct;
    if (correct) {
        outcome.resultLine = "  Correct - " + std::string(CorrectTextOf(q, record));
        record.asked = true;
        ++q.finishedCount;
        ++q.correctCount;
    } else {
        outcome.resultLine = "  Incorrect - " + std::string(CorrectTextOf(q, record));
        if (reaskUntilCorrect) {
            // The question stays unsettled: askTotal goes from 3 to 4, say, while finishedCount
            // stands still.
            ++q.askTotal;
        } else {
            record.asked = true;
            ++q.finishedCount;
        }
        ++q.incorrectCount;
    }
    outcome.complete = q.finishedCount == q.questionCount;
    return outcome;
}

std::array<std::string, 4> StatusBarTexts(const quiz& q)
{
    std::array<std::string, 4> texts{
        "Question: " + std::to_string(q.shownCount) + "/" + std::to_string(q.askTotal),
        "Correct: " + std::to_string(q.correctCount),
        "Incorrect: " + std::to_string(q.incorrectCount),
        "Score: ",
    };
    // Widened to 64 bits so that the sum cannot overflow.
    if (int64_t(q.correctCount) + q.incorrectCount > 0)
        texts[3] += PercentageText(AttemptPercentage(q.correctCount, q.incorrectCount));
    return texts;
}

std::array<std::string, 3> CompletionLines(const quiz& q)
{
    // Divides by questions shown, not by answers given as the status bar does; 2 correct of 3
    // shown gives 66.7.
    const double percent = q.shownCount > 0 ? double(q.correctCount) * 100.0 / double(q.shownCount) : 0.0;
    return {
        "Test Complete",
        "You answered " + std::to_string(q.correctCount) + " out of " + std::to_string(q.shownCount) + " correctly.",
        PercentageText(percent),
    };
}
