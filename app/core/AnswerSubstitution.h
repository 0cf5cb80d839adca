// "[Sub:n]" references between the answers of one question. SubstituteAnswer turns each reference into
// the letter of the panel that shows answer n now; SubstituteAnswerVerbose replaces the whole answer by
// the referenced answers, one per line, joined by "AND" lines (each part begins with a CR).
// A reference whose number does not convert leaves the answer as written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/QuizRecords.h"

// Position p (0 for panel A) holds the number (1 to 6, file order) of the answer shown there.
using AnswerOrder = std::array<int32_t, kMaxAnswers>;

inline constexpr std::string_view kSubTag = "[Sub:";

// The number of a reference, the text between "[Sub:" and "]": blanks, an optional sign, then digits
// and nothing else, with a value in the signed 32-bit range. False when the text is no such number.
bool ParseSubReference(std::string_view text, int32_t& value);

// The verbose form stops growing here; only a hostile file references answers this often.
inline constexpr size_t kMaxVerboseAnswerBytes = size_t(1) << 20;

void SubstituteAnswer(std::string& answer, const questionLines& q, const AnswerOrder& answerOrder);
// The first `maxBytes` bytes (all, when it is shorter) of what SubstituteAnswer makes of `answer`: only
// that much is made, however long the answer is.
std::string SubstitutedAnswerStart(std::string_view answer, const questionLines& q, const AnswerOrder& answerOrder,
                                   size_t maxBytes);
void SubstituteAnswerVerbose(std::string& answer, const questionLines& q, const AnswerOrder& answerOrder);
