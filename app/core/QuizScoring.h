// Judging an answer and keeping the run's counters, the status bar texts and the completion lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/core/QuizRecords.h"

struct AnswerOutcome {
    bool counted = false;  // false when `questionNumber` names no question of the quiz
    bool correct = false;
    std::string resultLine; // "  Correct - " or "  Incorrect - " and the correct answer's verbose form
    bool complete = false;  // every question is settled: the run ends
};

// Marks the answer to question `questionNumber` (1-based). With `reaskUntilCorrect` a wrong answer
// leaves the question in the run and adds one to askTotal.
AnswerOutcome MarkAnswer(quiz& q, int32_t questionNumber, bool correct, bool reaskUntilCorrect);

// "Question: 2/3", "Correct: 1", "Incorrect: 0", "Score: 100.0%" ("Score: " before any answer).
std::array<std::string, 4> StatusBarTexts(const quiz& q);

// "Test Complete", "You answered 2 out of 3 correctly.", "66.7%".
std::array<std::string, 3> CompletionLines(const quiz& q);
