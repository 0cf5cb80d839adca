// Choosing and setting up the next question of a run: the walk from a random start, the answer shuffle,
// ALL OF THE ABOVE / NONE OF THE ABOVE moved last, the numbered question line with its picture tag, and
// the texts and tags of the answer panels. The random draws come in a fixed order: the start question,
// the number of exchanges, then the two positions of each exchange.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/core/AnswerSubstitution.h"
#include "app/core/QuizRecords.h"
#include "app/core/RandomSource.h"

// 1-based number of the chosen question, or 0 when every question is asked. `lastQuestion` is passed
// over once, so it only comes back when it is the only one left.
int32_t ChooseQuestion(const quiz& q, int32_t lastQuestion, RandomSource& random);

// The shuffled order of `answerCount` answers.
AnswerOrder ShuffleAnswers(int32_t answerCount, RandomSource& random);

// Moves "ALL OF THE ABOVE" to the second-last and "NONE OF THE ABOVE" to the last position (either alone
// to the last), matching whole answers with a-z upper-cased.
void MoveAboveAnswersLast(AnswerOrder& order, const questionLines& q);

// A question line split around its picture tag ("[Image:" up to the first "]"). When the line has no
// complete tag, or its first "]" comes before "[Image:", the whole line is `before`.
struct QuestionLineParts {
    std::string before;
    std::string tag;
    std::string after;
    bool hasTag = false;
    std::string pictureName; // between "[Image:" and "]", untrimmed
};
QuestionLineParts SplitQuestionLine(const std::string& line);

struct PresentedQuestion {
    int32_t number = 0;      // the question's place in the file (1-based)
    QuestionLineParts line;  // "N) " + the question text, N counting the questions shown in this run
    int32_t answerCount = 0; // panels A.. up to this many are shown
    AnswerOrder order{};
    std::array<std::string, kMaxAnswers> displayTexts; // answers with their references as panel letters
    std::array<int32_t, kMaxAnswers> tags{};           // 1 on the panel of the correct answer
};

// "    A) " to "    F) ".
std::string PanelCaptionPrefix(int32_t position);

// Picks and prepares the next question: stores its correct text and counts it as shown. False when no
// question is left, leaving everything as it was apart from the random draw.
bool PresentNextQuestion(quiz& q, int32_t lastQuestion, RandomSource& random, PresentedQuestion& out);

// Height of each answer panel for `answerCount` answers in an answer area of `areaHeight` whose first
// panel is `panelLeft` in from its edge.
int32_t AnswerPanelHeight(int32_t areaHeight, int32_t panelLeft, int32_t answerCount);
