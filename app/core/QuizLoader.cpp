#include "app/core/QuizLoader.h"

#include <algorithm>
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

size_t QuizLineReader::nextLineEnd()
{
    // Each memchr result is reused until the reader passes it, so splitting stays linear even when
    // the file mixes line ends (or has none of one kind).
    if (nextCR_ == kUnknown || nextCR_ < pos_) {
        const void* cr = std::memchr(text_.data() + pos_, '\r', text_.size() - pos_);
        nextCR_ = cr ? size_t(static_cast<const char*>(cr) - text_.data()) : text_.size();
    }
    if (nextLF_ == kUnknown || nextLF_ < pos_) {
        const void* lf = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
        nextLF_ = lf ? size_t(static_cast<const char*>(lf) - text_.data()) : text_.size();
    }
    return std::min(nextCR_, nextLF_);
}

std::string_view QuizLineReader::ReadLine()
{
    if (AtEnd())
        return {};
    const size_t end = nextLineEnd();
    std::string_view line = text_.substr(pos_, end - pos_);
    if (end >= text_.size())
        pos_ = text_.size();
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
        bytes.clear();
        bytes.reserve(size_t(info.st_size));
        char chunk[65536];
        ok = true;
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got == 0)
                break;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            if (int64_t(bytes.size()) + got > kMaxQuizFileBytes) {
                ok = false; // the file grew past the limit while we read it
                break;
            }
            bytes.append(chunk, size_t(got));
        }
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
    std::string_view bytes = target.fileText ? std::string_view(*target.fileText) : std::string_view();
    if (const void* eof = std::memchr(bytes.data(), 0x1A, bytes.size()))
        bytes = bytes.substr(0, size_t(static_cast<const char*>(eof) - bytes.data()));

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
