// Reading a quiz file into the `quiz` record: line splitting (CR LF, CR and LF each end a line, 0x1A ends
// the file), the question-block checks and their messages, and the quiz folder. Nothing here shows
// anything: every problem comes back as the message text the window reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/QuizRecords.h"

// Files larger than this are refused like a file that cannot be opened; no quiz comes near it, and the
// records of a larger file could take many times its size in memory.
inline constexpr int64_t kMaxQuizFileBytes = int64_t(64) << 20;

extern const char* const kQuizUnableToStartMessage;
extern const char* const kQuizNoQuestionsMessage;

// Splits quiz text into lines; a 0x1A byte ends the text. An empty line is a line like any other here;
// the quiz reader skips them.
class QuizLineReader {
public:
    explicit QuizLineReader(std::string_view text);
    bool AtEnd() const { return pos_ >= text_.size() || text_[pos_] == 0x1A; }
    std::string_view ReadLine();
    // Reads lines until one is not empty, adding every line read to `lineCounter`; empty only when the
    // text ended first.
    std::string_view ReadContentLine(int32_t& lineCounter);

private:
    size_t findStop(size_t from);
    std::string_view text_;
    size_t pos_ = 0;
    size_t blockStart_ = SIZE_MAX;
    uint64_t blockMask_ = 0;
};

// Reads the question blocks of `text` into `target` (questions, questionCount, hasImages, fileText) and
// resets the run counters; returns the message to report, empty when the quiz can be taken. Records read
// before a problem stay in `target`.
std::string ReadQuizText(std::shared_ptr<const std::string> text, quiz& target);

// The whole of LoadQuizFile that does not touch the window: resets the quiz, reads the file and sets the
// folder, releasing the previous picture. `opened` is false when the file could not be read at all; the
// caller then leaves its window as it was (the returned message says so).
std::string LoadQuizRecords(const std::string& fileName, quiz& target, bool& opened);

// Folder part of a quiz path, ending with '/'; a bare file name lies in the current folder.
std::string QuizFolder(const std::string& fileName);
