#include "performance/core/PerformanceAppend.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/fwkFile.h"
#include "performance/core/PerformanceFile.h"
#include "platform/PathPieces.h"

std::string PerformanceRecordName(const std::string& displayName, const std::string& quizFileName)
{
    std::string name = displayName.empty() ? std::string(NamePart(quizFileName)) : displayName;
    for (char& c : name)
        if (c == '\r' || c == '\n')
            c = ' ';
    return name;
}

std::string PerformanceDateText(const std::tm& date)
{
    char text[128];
    const size_t length = std::strftime(text, sizeof text, "%d-%b-%Y", &date);
    return std::string(text, length);
}

std::string TodayPerformanceDateText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return PerformanceDateText(local);
}

bool AppendPerformanceRecord(const std::string& filePath, const std::string& name, int32_t correct,
                             int32_t incorrect, const std::string& dateText)
{
    // Taken so that no rewrite renames its file over this one between the opening and the write. An
    // append goes ahead without it: losing the coordination is better than losing the attempt for certain.
    const FileLock lock(filePath, FileLock::Exclusive);
    int fd;
    do {
        fd = ::open(filePath.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const off_t oldLength = info.st_size;
    std::string record;
    char last = 0;
    if (oldLength > 0 && ::pread(fd, &last, 1, oldLength - 1) == 1 && last != '\n' && last != '\r')
        record = "\r\n";
    record += name + "\r\n" + dateText + "\r\n" + std::to_string(correct) + "\r\n" + std::to_string(incorrect) + "\r\n";
    // Whole or nothing: a record cut short by a full disk would hide every attempt appended after it, so
    // a write that fails takes the file back to its old length.
    std::string_view rest = record;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        rest.remove_prefix(size_t(written));
    }
    bool appended = rest.empty();
    if (!appended) {
        while (::ftruncate(fd, oldLength) != 0 && errno == EINTR) {
        }
    }
    if (::close(fd) != 0)
        appended = false;
    return appended;
}

bool RecordQuizAttempt(const std::string& displayName, const std::string& quizFileName, int32_t correct,
                       int32_t incorrect)
{
    return AppendPerformanceRecord(PerformanceDataPath(),
                                   PerformanceRecordName(displayName, quizFileName), correct, incorrect,
                                   TodayPerformanceDateText());
}
