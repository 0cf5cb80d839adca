// Splitting text into lines, for the text files the program reads (quizzes, the performance history).
// CR LF, CR and LF each end a line; the end of the text ends the last line, which needs no line end of
// its own. A text that ends with a line end has no empty line after it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class LineSplitter {
public:
    explicit LineSplitter(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    // The next line without its line end; an empty view once the text has ended.
    std::string_view Next()
    {
        if (AtEnd())
            return {};
        const size_t end = std::min(nextOf('\r', nextCR_), nextOf('\n', nextLF_));
        const std::string_view line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (end < text_.size() && text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
            ++pos_;
        return line;
    }

    // Passes over the empty lines that come next, so that the next line read is not empty (or the text
    // has ended), and returns how many there were. Runs of line ends, as hostile files hold by the
    // gigabyte, pass a word at a time instead of a line at a time.
    size_t SkipEmptyLines()
    {
        size_t skipped = 0;
        while (pos_ < text_.size()) {
            if (text_.size() - pos_ >= sizeof(uint64_t)) {
                uint64_t word;
                std::memcpy(&word, text_.data() + pos_, sizeof word);
                if (word == repeated('\r') || word == repeated('\n')) {
                    skipped += sizeof word;
                    pos_ += sizeof word;
                    if (word == repeated('\r') && pos_ < text_.size() && text_[pos_] == '\n')
                        ++pos_; // the LF of the last CR LF
                    continue;
                }
                if (word == repeatedPair('\r', '\n')) {
                    skipped += sizeof word / 2;
                    pos_ += sizeof word;
                    continue;
                }
            }
            const char c = text_[pos_];
            if (c != '\r' && c != '\n')
                break;
            ++skipped;
            ++pos_;
            if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
                ++pos_;
        }
        return skipped;
    }

    // Where the next line starts: the number of bytes of the text consumed so far.
    size_t Position() const { return std::min(pos_, text_.size()); }

private:
    static constexpr uint64_t repeated(char c) { return uint64_t(uint8_t(c)) * 0x0101010101010101u; }
    // The bytes `first`, `second`, `first`, ... as they lie in memory, whatever the byte order.
    static uint64_t repeatedPair(char first, char second)
    {
        const char bytes[8] = {first, second, first, second, first, second, first, second};
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }

    // The place of the first `c` at or after pos_ (the text's size when there is none). The place found
    // is kept until the reading passes it, so each byte is searched at most once for each character.
    size_t nextOf(char c, size_t& cached)
    {
        if (cached < pos_ || cached == kUnknown) {
            const void* found = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
            cached = found ? size_t(static_cast<const char*>(found) - text_.data()) : text_.size();
        }
        return cached;
    }

    static constexpr size_t kUnknown = size_t(-1);
    std::string_view text_;
    size_t pos_ = 0;
    size_t nextCR_ = kUnknown;
    size_t nextLF_ = kUnknown;
};
