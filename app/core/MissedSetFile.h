// The file of missed questions, missed.txt in the user data folder beside the performance history: for
// each quiz, the question lines answered wrongly in its last completed run. A person can read it:
//
//     Marvoke ZEB missed questions
//     Quiz: Capitals
//     Question: What is the capital of France?
//     Question: Which animal is shown? [Image:animals\cat.jpg]
//
// A question is kept as its question line's bytes, exactly, after "Question: " (a question line holds no
// CR or LF, so it always fits one line of the file). A quiz is found by its name with a to z taken as the
// same letter, as the history finds it. Lines this program does not own are kept as they are when the
// file is rewritten. Lines end with CR LF; reading accepts CR LF, CR and LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// No real file comes near these: a larger file is left alone and gives no sets, and a question line
// longer than the line cap is not kept (such a set, written by hand, is damaged).
inline constexpr size_t kMaxMissedFileBytes = size_t(64) << 20;
inline constexpr size_t kMaxMissedLineBytes = size_t(64) << 10;

// The user data folder followed by "missed.txt".
std::string MissedQuestionsPath();

// The set of quiz `name` in the file's text; nothing when the text holds no set for it or its set holds a
// line that is not a question line of the cap's length.
std::optional<std::vector<std::string>> MissedSetInText(std::string_view text, std::string_view name);

// The text with the set of quiz `name` replaced by `lines` (taken away when there are none): the first
// set of that name becomes the new one, later ones of that name go, and a new set is added at the end.
// Every other line stays as it was; empty lines go.
std::string ReplaceMissedSetInText(std::string_view text, std::string_view name,
                                   const std::vector<std::string_view>& lines);

// The set of quiz `name` in the file; empty when the file or the set cannot be read (missing, not a
// regular file, unreadable, over the cap, damaged).
std::vector<std::string> ReadMissedSet(const std::string& path, std::string_view name);

// Replaces the set of quiz `name` in the file, from a reading made under the lock every writer of the
// user data folder takes, so that the sets another instance stored meanwhile stay. False, the file left
// as it was, when another holder keeps the lock or the file is there but cannot be read whole (it is not
// replaced by a file that would lose what it holds) or cannot be replaced.
bool StoreMissedSet(const std::string& path, std::string_view name, const std::vector<std::string_view>& lines);
