#include "performance/core/PerformanceAppend.h"

#include <cstdio>

#include "framework/fwkFile.h"
#include "performance/core/PerformanceFile.h"

std::string PerformanceRecordName(const std::string& displayName, const std::string& quizFileName)
{
    std::string name = displayName;
    if (name.empty()) {
        const size_t slash = quizFileName.rfind('/');
        name = slash == std::string::npos ? quizFileName : quizFileName.substr(slash + 1);
    }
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
    std::FILE* file = std::fopen(filePath.c_str(), "a+b");
    if (!file)
        return false;
    std::string record;
    if (std::fseek(file, -1, SEEK_END) == 0) {
        const int last = std::fgetc(file);
        if (last != EOF && last != '\n' && last != '\r')
            record = "\r\n";
    }
    record += name + "\r\n" + dateText + "\r\n" + std::to_string(correct) + "\r\n" + std::to_string(incorrect) + "\r\n";
    // A write may not follow a read without a seek; in append mode it goes to the end anyway.
    std::fseek(file, 0, SEEK_END);
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    return std::fclose(file) == 0 && written;
}

bool RecordQuizAttempt(const std::string& displayName, const std::string& quizFileName, int32_t correct,
                       int32_t incorrect)
{
    return AppendPerformanceRecord(PerformanceDataPath(),
                                   PerformanceRecordName(displayName, quizFileName), correct, incorrect,
                                   TodayPerformanceDateText());
}
