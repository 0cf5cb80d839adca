// Recording a completed quiz attempt: one four-line record (quiz name, date "dd-mmm-yyyy", correct,
// incorrect) appended to performance.dat in the user data folder, lines ending CR LF. Failures are
// silent by design; the functions only say whether the record was written.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The name line for a quiz: its display name, or its file name when the display name is empty (a file
// called ".zeb"); line breaks become blanks so the record keeps its four lines.
std::string PerformanceRecordName(const std::string& displayName, const std::string& quizFileName);

// "07-Mar-2018": two-digit day, the locale's abbreviated month name, four-digit year.
std::string PerformanceDateText(const std::tm& date);
std::string TodayPerformanceDateText();

// Appends one record to `filePath`, creating the file when missing. A file whose last line lacks its
// line end gets one first, so the new record cannot merge with the old one. Whole or nothing: when the
// write fails or is cut short (a full disk), the file is cut back to its old length and false returned.
bool AppendPerformanceRecord(const std::string& filePath, const std::string& name, int32_t correct,
                             int32_t incorrect, const std::string& dateText);

// The append at quiz completion: user data folder + "performance.dat", today's local date.
bool RecordQuizAttempt(const std::string& displayName, const std::string& quizFileName, int32_t correct,
                       int32_t incorrect);
