// Reading a quiz file into the `quiz` record: line splitting (CR LF, CR and LF each end a line, 0x1A ends
// the file), the question-block checks and their messages, and the quiz folder. Nothing here shows
// anything: every problem comes back as the message text the window reports.
#pragma once

#include <bit>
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
// the quiz reader skips them. The line ends of a stretch of text are found in one pass as bit masks, so
// each line then costs a bit search however long or short it is.
class QuizLineReader {
public:
    explicit QuizLineReader(std::string_view text);
    // The text is cut at its first 0x1A as soon as the stretch holding it has been searched, and the
    // stretch where the next line starts always has been, so the end is known without looking at bytes.
    bool AtEnd() const { return pos_ >= text_.size(); }
    std::string_view ReadLine()
    {
        if (AtEnd())
            return {};
        const size_t end = nextStop();
        const std::string_view line(text_.data() + pos_, end - pos_);
        if (end >= text_.size()) {
            pos_ = end;
        } else {
            pos_ = end + 1 + size_t(text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n');
            if (pos_ >= stretchEnd_ && stretchEnd_ < text_.size())
                enterNextStretch();
        }
        return line;
    }
    // Reads lines until one is not empty, adding every line read to `lineCounter`; empty only when the
    // text ended first.
    std::string_view ReadContentLine(int32_t& lineCounter)
    {
        while (!AtEnd()) {
            const std::string_view line = ReadLine();
            ++lineCounter;
            if (!line.empty())
                return line;
        }
        return {};
    }

    // False when no '[' is in the stretches the line (one that ReadLine returned) lies in, which spares
    // searching most lines of a quiz without pictures.
    bool MayHoldBracket(std::string_view line) const
    {
        const size_t start = size_t(line.data() - text_.data());
        if (start >= stretchStart_)
            return stretchBracket_;
        return start < previousStart_ || previousBracket_ || stretchBracket_;
    }

private:
    static constexpr size_t kStretch = 4096; // bytes of text whose line ends are found at a time

    // The end of the line starting at pos_: its CR or LF, or the text's size.
    size_t nextStop()
    {
        while (pending_ == 0) {
            if (++block_ >= blockCount_) {
                if (stretchEnd_ >= text_.size())
                    return text_.size();
                findStops();
            }
            pending_ = masks_[block_];
        }
        const size_t stop = stretchStart_ + 64 * block_ + size_t(std::countr_zero(pending_));
        pending_ &= pending_ - 1;
        return stop;
    }
    void findStops();
    void cutAtEndMark();
    void enterNextStretch()
    {
        findStops();
        pending_ = blockCount_ > 0 ? masks_[0] : 0;
    }

    std::string_view text_;
    size_t pos_ = 0;
    size_t stretchStart_ = 0;
    size_t stretchEnd_ = 0;
    size_t block_ = 0;      // the block of the stretch that pending_ belongs to
    size_t blockCount_ = 0;
    uint64_t pending_ = 0;  // line ends of that block not yet returned
    uint64_t afterCR_ = 0;  // the text found last ended with a CR
    bool stretchBracket_ = false;  // the stretch holds a '['
    size_t previousStart_ = 0;     // the stretch before it, and whether that held one
    bool previousBracket_ = false;
    uint64_t masks_[kStretch / 64]; // one bit per line end, a mask per 64-byte block of the stretch
};

// Line ends are searched with the widest registers the processor has; tests switch that off to check
// that the plain search finds the same lines.
void SetWideLineScan(bool allowed);

// Reads the question blocks of `text` into `target` (questions, questionCount, hasImages, fileText) and
// resets the run counters; returns the message to report, empty when the quiz can be taken. Records read
// before a problem stay in `target`.
std::string ReadQuizText(std::shared_ptr<const std::string> text, quiz& target);
// The same for bytes kept alive by `owner`, which the quiz holds from then on.
std::string ReadQuizBytes(std::shared_ptr<const void> owner, std::string_view bytes, quiz& target);

// The whole of LoadQuizFile that does not touch the window: resets the quiz, reads the file and sets the
// folder, releasing the previous picture. `opened` is false when the file could not be read at all; the
// caller then leaves its window as it was (the returned message says so).
std::string LoadQuizRecords(const std::string& fileName, quiz& target, bool& opened);

// Folder part of a quiz path, ending with '/'; a bare file name lies in the current folder.
std::string QuizFolder(const std::string& fileName);
