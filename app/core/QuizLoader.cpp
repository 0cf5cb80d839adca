#include "app/core/QuizLoader.h"

#include <algorithm>
#include <bit>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstring>
#include <filesystem>

#include "app/core/UntUtils.h"
#include "framework/fwkFile.h"

const char* const kQuizUnableToStartMessage =
    "Unable to start quiz.  Please ensure that the quiz is not currently in use by another application.";
const char* const kQuizNoQuestionsMessage = "The selected quiz does not contain any questions to ask.";

namespace {
constexpr char kEndOfFile = 0x1A;

bool isStop(char c) { return c == '\r' || c == '\n' || c == kEndOfFile; }

// The line ends of a block from its CR bits and its bits for CR, LF and the end-of-file mark: every stop
// except an LF or mark right after a CR, which belongs to that CR's line end. `afterCR` says whether the
// byte before the block was a CR and is set for the next block.
inline uint64_t lineEnds(uint64_t stops, uint64_t crs, uint64_t& afterCR)
{
    const uint64_t followsCR = (crs << 1) | afterCR;
    afterCR = crs >> 63;
    return stops & ~(followsCR & ~crs);
}

// The masks of a short last block, a byte at a time. `bracket` and `endMark` are set when the block
// holds a '[' or an end-of-file mark.
uint64_t partialBlockMask(const char* data, size_t count, uint64_t& afterCR, bool& bracket, bool& endMark)
{
    uint64_t stops = 0;
    uint64_t crs = 0;
    for (size_t i = 0; i < count; ++i) {
        stops |= uint64_t(isStop(data[i])) << i;
        crs |= uint64_t(data[i] == '\r') << i;
        bracket |= data[i] == '[';
        endMark |= data[i] == kEndOfFile;
    }
    return lineEnds(stops, crs, afterCR);
}

// The masks of whole 64-byte blocks, and whether any holds a '[' or an end-of-file mark. LF (0x0A) and the end mark (0x1A)
// differ in one bit only, so one comparison finds both.
void fullBlockMasks(const char* data, size_t blocks, uint64_t* masks, uint64_t& afterCR, bool& bracket,
                    bool& endMark)
{
#if defined(__SSE2__)
    const __m128i lfOrEof = _mm_set1_epi8('\n');
    const __m128i withoutBit4 = _mm_set1_epi8(char(~0x10));
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i open = _mm_set1_epi8('[');
    const __m128i eof = _mm_set1_epi8(kEndOfFile);
    __m128i brackets = _mm_setzero_si128();
    __m128i endMarks = _mm_setzero_si128();
    for (size_t block = 0; block < blocks; ++block, data += 64) {
        uint64_t stops = 0;
        uint64_t crs = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
            const __m128i isCR = _mm_cmpeq_epi8(bytes, cr);
            const __m128i isStop = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(bytes, withoutBit4), lfOrEof), isCR);
            stops |= uint64_t(uint32_t(_mm_movemask_epi8(isStop))) << (16 * part);
            crs |= uint64_t(uint32_t(_mm_movemask_epi8(isCR))) << (16 * part);
            brackets = _mm_or_si128(brackets, _mm_cmpeq_epi8(bytes, open));
            endMarks = _mm_or_si128(endMarks, _mm_cmpeq_epi8(bytes, eof));
        }
        masks[block] = lineEnds(stops, crs, afterCR);
    }
    bracket |= _mm_movemask_epi8(brackets) != 0;
    endMark |= _mm_movemask_epi8(endMarks) != 0;
#else
    for (size_t block = 0; block < blocks; ++block)
        masks[block] = partialBlockMask(data + 64 * block, 64, afterCR, bracket, endMark);
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with 32-byte registers, for processors that have them.
[[gnu::target("avx2")]] void fullBlockMasksAvx2(const char* data, size_t blocks, uint64_t* masks, uint64_t& afterCR,
                                                 bool& bracket, bool& endMark)
{
    const __m256i lfOrEof = _mm256_set1_epi8('\n');
    const __m256i withoutBit4 = _mm256_set1_epi8(char(~0x10));
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i open = _mm256_set1_epi8('[');
    const __m256i eof = _mm256_set1_epi8(kEndOfFile);
    __m256i brackets = _mm256_setzero_si256();
    __m256i endMarks = _mm256_setzero_si256();
    for (size_t block = 0; block < blocks; ++block, data += 64) {
        uint64_t stops = 0;
        uint64_t crs = 0;
        for (int half = 0; half < 2; ++half) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * half));
            const __m256i isCR = _mm256_cmpeq_epi8(bytes, cr);
            const __m256i isStop =
                _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_and_si256(bytes, withoutBit4), lfOrEof), isCR);
            stops |= uint64_t(uint32_t(_mm256_movemask_epi8(isStop))) << (32 * half);
            crs |= uint64_t(uint32_t(_mm256_movemask_epi8(isCR))) << (32 * half);
            brackets = _mm256_or_si256(brackets, _mm256_cmpeq_epi8(bytes, open));
            endMarks = _mm256_or_si256(endMarks, _mm256_cmpeq_epi8(bytes, eof));
        }
        masks[block] = lineEnds(stops, crs, afterCR);
    }
    bracket |= _mm256_movemask_epi8(brackets) != 0;
    endMark |= _mm256_movemask_epi8(endMarks) != 0;
}

bool wideScanAllowed = true;

bool useAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has && wideScanAllowed;
}
#endif

} // namespace

void SetWideLineScan(bool allowed)
{
#if defined(__x86_64__) && defined(__GNUC__)
    wideScanAllowed = allowed;
#else
    (void)allowed;
#endif
}

QuizLineReader::QuizLineReader(std::string_view text) : text_(text)
{
    if (!text_.empty())
        enterNextStretch();
}

void QuizLineReader::findStops()
{
    previousStart_ = stretchStart_;
    previousBracket_ = stretchBracket_;
    stretchBracket_ = false;
    stretchStart_ = stretchEnd_;
    stretchEnd_ = std::min(text_.size(), stretchStart_ + kStretch);
    const size_t bytes = stretchEnd_ - stretchStart_;
    const size_t fullBlocks = bytes / 64;
    const char* const data = text_.data() + stretchStart_;
    bool endMark = false;
#if defined(__x86_64__) && defined(__GNUC__)
    if (useAvx2())
        fullBlockMasksAvx2(data, fullBlocks, masks_, afterCR_, stretchBracket_, endMark);
    else
#endif
        fullBlockMasks(data, fullBlocks, masks_, afterCR_, stretchBracket_, endMark);
    blockCount_ = fullBlocks;
    if (bytes % 64 != 0)
        masks_[blockCount_++] = partialBlockMask(data + 64 * fullBlocks, bytes % 64, afterCR_, stretchBracket_, endMark);
    block_ = 0;
    if (endMark)
        cutAtEndMark();
}

// The text ends at its first end-of-file mark, which lies in this stretch: nothing from it on is a line.
void QuizLineReader::cutAtEndMark()
{
    const char* const data = text_.data() + stretchStart_;
    const size_t mark = size_t(static_cast<const char*>(std::memchr(data, kEndOfFile, stretchEnd_ - stretchStart_)) - data);
    text_ = text_.substr(0, stretchStart_ + mark);
    stretchEnd_ = text_.size();
    blockCount_ = (mark + 63) / 64;
    // Keep the line ends before the mark; a block that starts at the mark is emptied, as the search
    // may still look at it once.
    masks_[mark / 64] &= (uint64_t(1) << (mark % 64)) - 1;
}

namespace {
// Records start as a copy of this one: copying a cleared record compiles to plain vector moves, where
// clearing in place becomes a string instruction with a high start-up cost per record.
constexpr question kEmptyQuestion{};

// The usual count line, one digit, which needs no general checking.
bool isDigit(std::string_view line) { return line.size() == 1 && line[0] >= '0' && line[0] <= '9'; }

std::string questionPrefix(int32_t number, int32_t line)
{
    return "Question " + std::to_string(number) + " on line " + std::to_string(line);
}

} // namespace

std::string ReadQuizText(std::shared_ptr<const std::string> text, quiz& target)
{
    const std::string_view bytes = text ? std::string_view(*text) : std::string_view();
    return ReadQuizBytes(std::shared_ptr<const void>(std::move(text)), bytes, target);
}

std::string ReadQuizBytes(std::shared_ptr<const void> owner, std::string_view bytes, quiz& target)
{
    target.questions.clear();
    target.hasImages = false;
    target.fileText = std::move(owner);
    target.shownTexts.reset();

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
        question& record = target.questions.emplace_back(kEmptyQuestion);
        record.text = questionLine;
        if (reader.MayHoldBracket(questionLine) && PosNoCase("[Image:", questionLine) > 0)
            target.hasImages = true;

        const std::string_view countLine = reader.ReadContentLine(lineCounter);
        if (countLine.empty()) {
            error = questionPrefix(number, questionLineNumber) + " does not indicate how many possible answers it has.";
        } else if (!isDigit(countLine) && !IsCountText(countLine)) {
            error = questionPrefix(number, questionLineNumber) +
                    " does not correctly indicate how many possible answers it has.";
        } else if (const int count = isDigit(countLine) ? countLine[0] - '0' : CountTextValue(countLine);
                   count < 2 || count > kMaxAnswers) {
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

    // A folder, a pipe or a device counts as a file that cannot be opened, as does one over the cap.
    auto bytes = std::make_shared<std::string>();
    opened = ReadWholeFile(fileName, size_t(kMaxQuizFileBytes), *bytes) == FileReadResult::Ok;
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
