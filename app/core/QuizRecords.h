// The loaded quiz as the main window holds it: one `question` per question block in file order, and the
// `quiz` with its counters, folder and current picture. Question and answer texts are views into the
// file's bytes, which the quiz keeps alive through `fileText`, and the correct texts made when questions
// are shown are views into `shownTexts`; copies of a quiz share both. Question records own nothing, so a
// quiz of a hundred thousand questions is released without visiting them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "image/fwkImage.h"

inline constexpr int32_t kMaxAnswers = 6;

// The small fields come last, where they share one word instead of padding two.
struct question {
    std::string_view text;
    std::array<std::string_view, kMaxAnswers> answers{}; // answers[j - 1] is answer j; answer 1 is correct
    std::string_view correctText;                        // verbose form of answer 1, set when shown
    int32_t answerCount = 0;
    bool asked = false;
};
static_assert(std::is_trivially_destructible_v<question>);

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
    std::shared_ptr<const void> fileText; // owns the bytes the texts are views into
    std::shared_ptr<std::deque<std::string>> shownTexts; // a deque never moves the texts it holds
    std::vector<question> questions;
};
