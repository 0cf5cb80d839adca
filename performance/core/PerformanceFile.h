// The performance history file performance.dat: records of four lines (quiz name, date, correct,
// incorrect), read into a list of quizzes sorted by upper-cased name, and rewritten grouped by quiz.
// Everything returns plain values the caller owns; a file that cannot be read is an empty history and a
// rewrite that fails leaves the old file whole and says so. Nothing here reports to the user; the log
// names a file the unread rest of a history was moved to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// One completed quiz attempt. Its date is kept by its quiz (quizHistory::dates), so an attempt is four
// numbers: a history of a million attempts takes 16 MB beyond its dates.
struct attempt {
    int32_t correct = 0;
    int32_t incorrect = 0;
    uint32_t dateStart = 0; // where its date lies in its quiz's dates
    uint32_t dateLength = 0;

    // correct + incorrect: counts are 0 to 2147483647, so two of them always fit.
    uint32_t total() const { return uint32_t(correct) + uint32_t(incorrect); }
    // The percentage text of correct out of total.
    std::string score() const;
};

// The attempts of one quiz, in reading order; the last is the most recent.
using AttemptList = std::vector<attempt>;

// All attempts at one quiz. The statistics texts are filled by CalcStats.
struct quizHistory {
    std::string name; // the spelling of the first record read for this quiz
    std::string highest;
    std::string highestDate;
    std::string lowest;
    std::string lowestDate;
    std::string average;
    int32_t attemptCount = 0;
    AttemptList attempts;
    std::string dates; // the dates of the attempts, one after another, as read (never parsed)

    // The date of one of this quiz's attempts.
    std::string_view date(const attempt& entry) const
    {
        return std::string_view(dates).substr(std::min<size_t>(entry.dateStart, dates.size()), entry.dateLength);
    }
};

// Whether a reading could be made at all. A history that could not be read is left as it is.
enum class HistoryReadState {
    Read,     // read (a missing or unreadable file reads as an empty history)
    TooLarge, // over 1 GiB, or its quiz list would take more memory than any real history needs
    NoMemory, // the memory ran out while it was read
};

// What a reading of the file produced. When the reading stopped at a record that is incomplete or has a
// bad count, unreadTail holds the file's bytes from that record's first line to the end, so that history
// which was merely not understood is never destroyed.
struct PerformanceReading {
    std::vector<quizHistory> quizzes;
    std::string unreadTail;
    HistoryReadState state = HistoryReadState::Read;
};

// What a rewrite of the file did. Whatever the outcome, no attempt the file held is lost.
struct HistoryRewrite {
    enum class Outcome { Done, Failed, NoMemory };
    Outcome outcome = Outcome::Failed;
    std::string unreadFile; // where the unread rest of the file went, when it had one
    explicit operator bool() const { return outcome == Outcome::Done; }
};

// Orders quiz names after upper-casing a to z, byte by byte as unsigned values, a prefix first.
int CompareQuizNames(std::string_view a, std::string_view b);

// Adds an attempt with that date and those counts to the quiz of that name (ignoring the case of a to z),
// creating the quiz at its sorted place, spelled as given, when it is new.
void AddAttempt(std::vector<quizHistory>& quizzes, const std::string& name, std::string_view date, int32_t correct,
                int32_t incorrect);

// Reads records until the end or the first record with a missing field or an invalid count. Lines end
// with CR LF, CR or LF; empty lines are skipped. Grouping gives the same list as AddAttempt record by
// record, without its cost of inserting into a long list. A text over 1 GiB, which no file of the
// history can be, or one whose quiz list would cost more than a few times its size, reads as an empty
// history in state TooLarge; one that the memory cannot hold, in state NoMemory.
PerformanceReading ReadPerformanceText(std::string_view text);
// The same for a file, read under its lock (FileLock); a file that cannot be read whole (missing, not a
// regular file, unreadable) reads as an empty history, one over 1 GiB as an empty one in state TooLarge.
PerformanceReading ReadPerformanceFile(const std::string& path);

// The file's contents for a list: each quiz's attempts in order, four CR LF lines per attempt.
std::string PerformanceRecordsText(const std::vector<quizHistory>& quizzes);

// Replaces the file by the records of the list followed by unreadTail, as ReplaceFile does (a link stays
// and its file is replaced; a read-only file is not), under the file's lock. On any failure the old file
// is left as it was and false returned.
bool RewritePerformanceFile(const std::string& path, const std::vector<quizHistory>& quizzes,
                            std::string_view unreadTail);

// Removes the quiz called name (ignoring the case of a to z) from the file as it is now, rewriting it
// from a reading made under the file's lock: attempts another instance added since the caller's own
// reading stay. When that reading stopped at a record it could not take, the file is rewritten from what
// was read and the unread rest moves, whole and unchanged, into a new file beside it (UnreadRestPath),
// which the log names: later attempts are then shown again, and nothing is lost. Failed, the file left as
// it was, when another holder keeps the lock, the file is there but cannot be read whole, or it or the
// unread rest cannot be written (a read-only file is not replaced); NoMemory when the memory runs out.
HistoryRewrite ResetPerformanceQuiz(const std::string& path, const std::string& name);

// Replaces the file by the records of the list, under the file's lock, moving the unread rest of the file
// as it is now aside as ResetPerformanceQuiz does.
HistoryRewrite RewritePerformanceHistory(const std::string& path, const std::vector<quizHistory>& quizzes);

// The name for the unread rest of the history at path, moved aside at local time `when`:
// path + ".unread-YYYYMMDD-HHMMSS", then "-2", "-3", ... for a second one in the same second.
std::string UnreadRestPath(const std::string& path, const std::tm& when, int copy);

// The user data folder followed by "performance.dat".
std::string PerformanceDataPath();
