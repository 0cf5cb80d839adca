// The loaded quiz as the main window holds it: one `question` per question block in file order, and the
// `quiz` with its counters, folder and current picture. A question record only says which bytes of the
// quiz's text are its block and which stored correct text is its own; its lines are read again from those
// bytes when the question is shown. So a quiz of a million questions costs 16 bytes a question beyond its
// text, and is released without visiting its records. The quiz keeps the text alive through `fileText`;
// copies of a quiz share the text and the stored correct texts.
//
// The 16 bytes serve the peak memory of a load: the quiz load benchmark (bench/quizload_bench.cpp,
// BM_LoadPeakMemory) aims at a peak below 4 times the file's size ("peak_vs_file"), also for a dense quiz
// of minimal questions, where the records weigh most against the text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "image/fwkImage.h"

inline constexpr int32_t kMaxAnswers = 6;

struct question {
    uint32_t start = 0;            // where the question line starts in the quiz's `content`
    uint32_t end = 0;              // where the block ends: just past the last byte the loader read for it
    uint32_t correctTextEntry = 0; // 1-based entry of the quiz's `shownTexts`; 0 while never shown
    int8_t answerCount = 0;        // 2 to 6; 0 when the loader refused the count line
    // Settled: true once the question needs no further asking. A wrong answer that is to be asked again
    // ("Ask Questions Until Correct") leaves it false.
    bool asked = false;
};
static_assert(std::is_trivially_destructible_v<question>);
static_assert(sizeof(question) <= 16);

struct quiz {
    std::string name;
    int32_t questionCount = 0;
    int32_t finishedCount = 0;
    int32_t shownCount = 0;
    int32_t correctCount = 0;
    int32_t incorrectCount = 0;
    int32_t askTotal = 0;
    bool hasImages = false;
    std::string folder;
    std::string imageName;
    ImageList image; // the question picture's decoded list
    std::shared_ptr<const void> fileText; // owns the bytes `content` views
    std::string_view content;             // the text before the end mark, where the records point
    // The verbose forms of the correct answers only (never of the other answers), as last shown; a record
    // names its own entry.
    std::shared_ptr<std::vector<std::string>> shownTexts;
    std::vector<question> questions;
};

// The lines of one question block, as views into the quiz's text.
struct questionLines {
    std::string_view text;
    std::array<std::string_view, kMaxAnswers> answers{}; // answers[j - 1] is answer j; answer 1 is correct
    int32_t answerCount = 0;
};

// Reads the block of `record` again from exactly its own bytes, by the loader's rules (defined with the
// loader), so a record of a quiz that stopped at an error gives the texts read before the error. A record
// whose bytes lie outside the text gives empty texts.
questionLines QuestionLinesOf(const quiz& q, const question& record);

// The verbose form of answer 1 as last shown; empty while the question has never been shown.
std::string_view CorrectTextOf(const quiz& q, const question& record);
