// Reading a quiz file into the `quiz` record: the question-block checks and their messages, and the quiz
// folder. Nothing here shows anything: every problem comes back as the message text the window reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/QuizRecords.h"

// Files larger than this are refused like a file that cannot be opened: the records of a quiz take up to
// twice its text's size, they place their lines by 32-bit offsets, and no real quiz comes near it.
inline constexpr int64_t kMaxQuizFileBytes = int64_t(1) << 30;

extern const char* const kQuizUnableToStartMessage;
extern const char* const kQuizNoQuestionsMessage;

// The count line a load stopped at, when it was there but not a number from 2 to 6: its own line number
// and its text as written (a view into the quiz's text).
struct CountLineProblem {
    int32_t line = 0;
    std::string_view text;
};

// Reads the question blocks of `text` into `target` (questions, questionCount, hasImages, fileText,
// content) and resets the run counters; returns the message to report, empty when the quiz can be taken.
// Records read before a problem stay in `target`. More than kMaxQuizFileBytes is refused like a file that
// cannot be opened, with nothing loaded.
// `stoppedAt`, when given, is filled when the load stops at a count line (and left alone otherwise).
std::string ReadQuizText(std::shared_ptr<const std::string> text, quiz& target, CountLineProblem* stoppedAt = nullptr);
// The same for bytes kept alive by `owner`, which the quiz holds from then on.
std::string ReadQuizBytes(std::shared_ptr<const void> owner, std::string_view bytes, quiz& target,
                          CountLineProblem* stoppedAt = nullptr);

// The whole of LoadQuizFile that does not touch the window: resets the quiz, reads the file and sets the
// folder, releasing the previous picture. `opened` is false when the file could not be read at all; the
// caller then leaves its window as it was (the returned message says so).
std::string LoadQuizRecords(const std::string& fileName, quiz& target, bool& opened,
                            CountLineProblem* stoppedAt = nullptr);

// Folder part of a quiz path, ending with '/'; a bare file name lies in the current folder.
std::string QuizFolder(const std::string& fileName);
