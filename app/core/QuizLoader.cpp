#include "app/core/QuizLoader.h"

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/UntUtils.h"

const char* const kQuizUnableToStartMessage =
    "Unable to start quiz.  Please ensure that the quiz is not currently in use by another application.";
const char* const kQuizNoQuestionsMessage = "The selected quiz does not contain any questions to ask.";

QuizLineReader::QuizLineReader(std::string_view text) : text_(text) {}

namespace {
constexpr char kEndOfFile = 0x1A;

bool isStop(char c) { return c == '\r' || c == '\n' || c == kEndOfFile; }

// One bit per byte of `data[0..count)` (count at most 64): set for CR, LF and the end-of-file mark.
uint64_t stopMask(const char* data, size_t count)
{
#if defined(__SSE2__)
    if (count == 64) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i eof = _mm_set1_epi8(kEndOfFile);
        uint64_t mask = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
            const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                              _mm_cmpeq_epi8(bytes, eof));
            mask |= uint64_t(uint32_t(_mm_movemask_epi8(hits))) << (16 * part);
        }
        return mask;
    }
#endif
    uint64_t mask = 0;
    for (size_t i = 0; i < count; ++i)
        mask |= uint64_t(isStop(data[i])) << i;
    return mask;
}
} // namespace

// The text is looked at in blocks of 64 bytes whose stop positions are worked out once, so finding the
// end of each line is a bit search, however long or short the lines are.
size_t QuizLineReader::findStop(size_t from)
{
    size_t block = from - from % 64;
    while (block < text_.size()) {
        if (block != blockStart_) {
            blockStart_ = block;
            blockMask_ = stopMask(text_.data() + block, std::min<size_t>(64, text_.size() - block));
        }
        const uint64_t ahead = blockMask_ & (~uint64_t(0) << (from - block));
        if (ahead)
            return block + size_t(std::countr_zero(ahead));
        block += 64;
        from = block;
    }
    return text_.size();
}

std::string_view QuizLineReader::ReadLine()
{
    if (AtEnd())
        return {};
    const size_t end = findStop(pos_);
    std::string_view line = text_.substr(pos_, end - pos_);
    if (end >= text_.size() || text_[end] == kEndOfFile)
        pos_ = end; // the end, or the mark that ends the file
    else if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n')
        pos_ = end + 2;
    else
        pos_ = end + 1;
    return line;
}

std::string_view QuizLineReader::ReadContentLine(int32_t& lineCounter)
{
    std::string_view line;
    while (!AtEnd()) {
        line = ReadLine();
        ++lineCounter;
        if (!line.empty())
            return line;
    }
    return {};
}

namespace {
std::string questionPrefix(int32_t number, int32_t line)
{
    return "Question " + std::to_string(number) + " on line " + std::to_string(line);
}

// Reads a regular file whole. Anything else (a folder, a pipe, a device) counts as not readable.
bool readWholeFile(const std::string& fileName, std::string& bytes)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxQuizFileBytes) {
        // Read straight into the string; one byte more than the size shows whether the file grew.
        bytes.resize(size_t(info.st_size) + 1);
        size_t filled = 0;
        ok = true;
        for (;;) {
            if (filled == bytes.size()) {
                if (int64_t(bytes.size()) >= kMaxQuizFileBytes) {
                    ok = false;
                    break;
                }
                bytes.resize(std::min<size_t>(bytes.size() * 2, size_t(kMaxQuizFileBytes) + 1));
            }
            const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (got == 0)
                break;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            filled += size_t(got);
        }
        bytes.resize(filled);
    }
    ::close(fd);
    return ok;
}

// At most this many question records can come from `bytes`: a block has at least four non-empty lines,
// and only the last block can be cut short. Reserving them up front spares the copies of a growing list.
size_t questionBound(std::string_view bytes)
{
    size_t contentLines = 0;
    uint64_t previousLastStop = 1; // the text starts as if after a line end
    for (size_t at = 0; at < bytes.size(); at += 64) {
        const size_t count = std::min<size_t>(64, bytes.size() - at);
        const uint64_t stops = stopMask(bytes.data() + at, count);
        // A stop ends a non-empty line when the byte before it is not a stop itself.
        contentLines += size_t(std::popcount(stops & ~((stops << 1) | previousLastStop)));
        previousLastStop = (stops >> (count - 1)) & 1;
    }
    if (!bytes.empty() && !isStop(bytes.back()))
        ++contentLines;
    return contentLines / 4 + 1;
}
} // namespace

std::string ReadQuizText(std::shared_ptr<const std::string> text, quiz& target)
{
    target.questions.clear();
    target.hasImages = false;
    target.fileText = std::move(text);
    const std::string_view bytes = target.fileText ? std::string_view(*target.fileText) : std::string_view();

    target.questions.reserve(questionBound(bytes));
    QuizLineReader reader(bytes);
    std::string error;
    int32_t lineCounter = 0;
    int32_t number = 0;
    while (!reader.AtEnd() && error.empty()) {
        const std::string_view questionLine = reader.ReadContentLine(lineCounter);
        if (questionLine.empty())
            break;
        const int32_t questionLineNumber = lineCounter;
        ++number;
        question& record = target.questions.emplace_back();
        record.text = questionLine;
        if (PosNoCase("[Image:", questionLine) > 0)
            target.hasImages = true;

        const std::string_view countLine = reader.ReadContentLine(lineCounter);
        if (countLine.empty()) {
            error = questionPrefix(number, questionLineNumber) + " does not indicate how many possible answers it has.";
        } else if (!IsCountText(countLine)) {
            error = questionPrefix(number, questionLineNumber) +
                    " does not correctly indicate how many possible answers it has.";
        } else if (const int count = CountTextValue(countLine); count < 2 || count > kMaxAnswers) {
            error = questionPrefix(number, questionLineNumber) + " indicates that it has " + std::string(countLine) +
                    " possible answers.  However, questions can only have from 2 to 6 possible answers.";
        } else {
            record.answerCount = count;
            int32_t stored = 0;
            while (stored < count && !reader.AtEnd())
                record.answers[size_t(stored++)] = reader.ReadContentLine(lineCounter);
            if (stored < count)
                error = questionPrefix(number, questionLineNumber) + " indicates that it has " +
                        std::to_string(count) + ", however the quiz only contains " + std::to_string(stored) +
                        " answers.";
        }
    }

    target.questionCount = number;
    target.finishedCount = 0;
    target.shownCount = 0;
    target.correctCount = 0;
    target.incorrectCount = 0;
    if (target.questionCount < 1)
        error = kQuizNoQuestionsMessage;
    target.askTotal = target.questionCount;
    return error;
}

std::string LoadQuizRecords(const std::string& fileName, quiz& target, bool& opened)
{
    target.imageName.clear();
    target.questionCount = 0;
    target.shownCount = 0;
    target.askTotal = 0;
    target.hasImages = false;
    target.questions.clear();
    target.fileText.reset();

    auto bytes = std::make_shared<std::string>();
    opened = readWholeFile(fileName, *bytes);
    if (!opened)
        return kQuizUnableToStartMessage;

    std::string error = ReadQuizText(std::move(bytes), target);
    target.imageName.clear();
    FreeImage(target.image);
    target.folder = QuizFolder(fileName);
    return error;
}

std::string QuizFolder(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    if (slash != std::string::npos)
        return fileName.substr(0, slash + 1);
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    if (ec || folder.empty())
        return "./";
    return folder.back() == '/' ? folder : folder + '/';
}
