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

namespace {
constexpr char kEndOfFile = 0x1A;

bool isStop(char c) { return c == '\r' || c == '\n' || c == kEndOfFile; }

// The line ends among `data[0..count)` (count at most 64), one bit per byte: every CR, LF and end-of-file
// mark, except an LF or mark right after a CR, which belongs to that CR's line end. `afterCR` says whether
// the byte before `data` was a CR and is set for the next block.
[[gnu::always_inline]] inline uint64_t stopMask(const char* data, size_t count, uint64_t& afterCR)
{
    uint64_t stops = 0;
    uint64_t crs = 0;
#if defined(__SSE2__)
    if (count == 64) {
        // LF (0x0A) and the end mark (0x1A) differ in one bit only, so one comparison finds both.
        const __m128i lfOrEof = _mm_set1_epi8('\n');
        const __m128i withoutBit4 = _mm_set1_epi8(char(~0x10));
        const __m128i cr = _mm_set1_epi8('\r');
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
            const __m128i isCR = _mm_cmpeq_epi8(bytes, cr);
            const __m128i isStop = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(bytes, withoutBit4), lfOrEof), isCR);
            stops |= uint64_t(uint32_t(_mm_movemask_epi8(isStop))) << (16 * part);
            crs |= uint64_t(uint32_t(_mm_movemask_epi8(isCR))) << (16 * part);
        }
    } else
#endif
    {
        for (size_t i = 0; i < count; ++i) {
            stops |= uint64_t(isStop(data[i])) << i;
            crs |= uint64_t(data[i] == '\r') << i;
        }
    }
    const uint64_t followsCR = (crs << 1) | afterCR;
    afterCR = count == 64 ? crs >> 63 : 0;
    return stops & ~(followsCR & ~crs);
}

} // namespace

QuizLineReader::QuizLineReader(std::string_view text) : text_(text) {}

void QuizLineReader::findStops()
{
    stretchStart_ = stretchEnd_;
    stretchEnd_ = std::min(text_.size(), stretchStart_ + kStretch);
    blockCount_ = (stretchEnd_ - stretchStart_ + 63) / 64;
    block_ = 0;
    for (size_t i = 0; i < blockCount_; ++i) {
        const size_t at = stretchStart_ + 64 * i;
        masks_[i] = stopMask(text_.data() + at, std::min<size_t>(64, stretchEnd_ - at), afterCR_);
    }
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

} // namespace

std::string ReadQuizText(std::shared_ptr<const std::string> text, quiz& target)
{
    target.questions.clear();
    target.hasImages = false;
    target.fileText = std::move(text);
    target.shownTexts.reset();
    const std::string_view bytes = target.fileText ? std::string_view(*target.fileText) : std::string_view();

    target.questions.reserve(bytes.size() / 128 + 16);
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
    target.shownTexts.reset();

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
