// Choosing and setting up the next question of a run: the walk from a random start, the answer shuffle,
// ALL OF THE ABOVE / NONE OF THE ABOVE moved last, the numbered question line with its picture tag, and
// the texts and tags of the answer panels. The random draws come in a fixed order: the start question,
// the number of exchanges, then the two positions of each exchange.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/AnswerSubstitution.h"
#include "app/core/QuizRecords.h"
#include "app/core/RandomSource.h"
#include "framework/fwkText.h"

// 1-based number of the chosen question, or 0 when every question is asked. `lastQuestion` is passed
// over once, so it only comes back when it is the only one left.
int32_t ChooseQuestion(const quiz& q, int32_t lastQuestion, RandomSource& random);

// The shuffled order of `answerCount` answers.
AnswerOrder ShuffleAnswers(int32_t answerCount, RandomSource& random);

// Moves "ALL OF THE ABOVE" to the second-last and "NONE OF THE ABOVE" to the last position (either alone
// to the last), matching whole answers with a-z upper-cased.
void MoveAboveAnswersLast(AnswerOrder& order, const questionLines& q);

// Where a question line's picture tag lies ("[Image:" up to the first "]"), found without copying the line.
// `found` is false when the line has no complete tag, or its first "]" comes before "[Image:".
struct QuestionTagPlace {
    bool found = false;
    size_t start = 0; // 0-based offset of "[Image:"
    size_t end = 0;   // 0-based offset just past the "]"
};
QuestionTagPlace FindQuestionTag(std::string_view line);
// The picture name of a tag at `place`: the text between "[Image:" and "]", untrimmed.
std::string_view PictureNameAt(std::string_view line, const QuestionTagPlace& place);

// A question line split around its picture tag. When the line has no complete tag, or its first "]" comes
// before "[Image:", the whole line is `before`. The parts together are one copy of the line.
struct QuestionLineParts {
    std::string before;
    std::string tag;
    std::string after;
    bool hasTag = false;
    // Between "[Image:" and "]", untrimmed.
    std::string_view pictureName() const;
};
// `numberPrefix` + `line`, split; the prefix holds no "[" and no "]".
QuestionLineParts SplitQuestionLine(std::string_view line, std::string_view numberPrefix = {});

// An answer panel shows at most this many characters (UTF-16 units) of its answer; only hostile files
// have longer answers, which are cut there with "…".
inline constexpr size_t kMaxShownAnswerChars = 10000;
// Whatever the reading, this many bytes hold more than kMaxShownAnswerChars characters (UTF-8 takes at
// most three bytes a UTF-16 unit, Windows-1252 one a character), even after a cut backs off to where a
// character starts: an answer cut here first shows exactly as the whole of it would.
inline constexpr size_t kMaxShownAnswerBytes = 3 * (kMaxShownAnswerChars + 1) + 3;

struct PresentedQuestion {
    int32_t number = 0;      // the question's place in the file (1-based)
    QuestionLineParts line;  // "N) " + the question text, N counting the questions shown in this run
    int32_t answerCount = 0; // panels A.. up to this many are shown
    AnswerOrder order{};
    // The answers with their references as panel letters, each cut where a character starts once it
    // is longer than kMaxShownAnswerBytes, and how the whole of each reads.
    std::array<std::string, kMaxAnswers> displayTexts;
    std::array<ByteReading, kMaxAnswers> displayReadings{};
    std::array<int32_t, kMaxAnswers> tags{}; // 1 on the panel of the correct answer
};

// "    A) " to "    F) ".
std::string PanelCaptionPrefix(int32_t position);

// Picks and prepares the next question: stores its correct text and counts it as shown. False when no
// question is left, leaving everything as it was apart from the random draw.
bool PresentNextQuestion(quiz& q, int32_t lastQuestion, RandomSource& random, PresentedQuestion& out);

// Height of each answer panel for `answerCount` answers in an answer area of `areaHeight` whose first
// panel is `panelLeft` in from its edge.
int32_t AnswerPanelHeight(int32_t areaHeight, int32_t panelLeft, int32_t answerCount);
