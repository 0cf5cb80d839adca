/*
 * Keeps one set of question lines per quiz in a single text file. MissedSetInText and
 * ReplaceMissedSetInText work on text alone, while ReadMissedSet and StoreMissedSet add the file
 * access around them. Storing reads the whole file, rewrites one set and replaces the file, all
 * under one lock, so the other quizzes' sets are carried over from the text just read.
 */
#include "app/core/MissedSetFile.h"

#include "framework/fwkFile.h"
#include "framework/fwkLines.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"

namespace {
constexpr std::string_view kHeader = "Marvoke ZEB missed questions";
constexpr std::string_view kQuizPrefix = "Quiz: ";
constexpr std::string_view kQuestionPrefix = "Question: ";

// The prefix must match exactly and only the name ignores case: "Quiz: CAPITALS" finds Capitals,
// "quiz: Capitals" does not.
bool isQuizLineOf(std::string_view line, std::string_view name)
{
    return line.starts_with(kQuizPrefix) && EqualsIgnoringAsciiCase(line.substr(kQuizPrefix.size()), name);
}

void appendLine(std::string& text, std::string_view first, std::string_view second = {})
{
    text.append(first).append(second).append("\r\n");
}
} // namespace

std::string MissedQuestionsPath() { return GetUserDataFolder() + "missed.txt"; }

std::optional<std::vector<std::string>> MissedSetInText(std::string_view text, std::string_view name)
{
    LineSplitter lines(text);
    // Stops just past the first matching heading, so the next line read is the set's first. A
    // heading with nothing after it counts as no set.
    while (!lines.AtEnd() && !isQuizLineOf(lines.Next(), name)) {
    }
    if (lines.AtEnd())
        return std::nullopt;
    std::vector<std::string> set;
    while (!lines.AtEnd()) {
        const std::string_view line = lines.Next();
        if (line.starts_with(kQuizPrefix))
            break;
        if (line.empty())
            continue;
        // The prefix test comes first, so the unsigned subtraction cannot wrap. One line that
        // fails gives up the whole set, not just that line.
        if (!line.starts_with(kQuestionPrefix) || line.size() - kQuestionPrefix.size() > kMaxMissedLineBytes)
            return std::nullopt;
        set.emplace_back(line.substr(kQuestionPrefix.size()));
    }
    return set;
}

std::string ReplaceMissedSetInText(std::string_view text, std::string_view name,
                                   const std::vector<std::string_view>& lines)
{
    std::string result;
    result.reserve(text.size() + lines.size() * (kQuestionPrefix.size() + 64));
    auto appendSet = [&] {
        bool named = false;
        for (std::string_view line : lines) {
            if (line.size() > kMaxMissedLineBytes)
                continue;
            // The heading waits for the first line that is kept, so a set with no lines, or only
            // overlong ones, leaves no heading behind.
            if (!named)
                appendLine(result, kQuizPrefix, name);
            named = true;
            appendLine(result, kQuestionPrefix, line);
        }
    };
    if (text.empty())
        appendLine(result, kHeader);
    LineSplitter reader(text);
    bool replaced = false;
    bool skipping = false;
    while (!reader.AtEnd()) {
        const std::string_view line = reader.Next();
        // Only a quiz heading changes this state, so whatever follows a matching heading is
        // dropped up to the next heading.
        if (line.starts_with(kQuizPrefix))
            skipping = isQuizLineOf(line, name);
        // Must run before `replaced` is updated. For quiz A, the headings A, B, a give the new
        // set, then B's set, and nothing for the last.
        if (skipping && !replaced)
            appendSet();
        replaced = replaced || skipping;
        if (!skipping && !line.empty())
            appendLine(result, line);
    }
    if (!replaced)
        appendSet();
    return result;
}

std::vector<std::string> ReadMissedSet(const std::string& path, std::string_view name)
{
    // No lock: the file is only ever replaced whole by a rename, so a reading sees one version or the other.
    std::string text;
    if (ReadWholeFile(path, kMaxMissedFileBytes, text) != FileReadResult::Ok)
        return {};
    return MissedSetInText(text, name).value_or(std::vector<std::string>());
}

bool StoreMissedSet(const std::string& path, std::string_view name, const std::vector<std::string_view>& lines)
{
    // The lock is the history's: every file of the user data folder shares it. Where the file system
    // cannot lock at all, the set is stored all the same.
    const FileLock lock(path, FileLock::Exclusive);
    if (lock.state() == FileLock::State::Busy)
        return false;
    std::string text;
    const FileReadResult read = ReadWholeFile(path, kMaxMissedFileBytes, text);
    if (read != FileReadResult::Ok && read != FileReadResult::Missing)
        return false;
    std::string updated = ReplaceMissedSetInText(text, name, lines);
    // A set too large to be read back is not kept, so that it cannot take every other set with it.
    const bool fits = updated.size() <= kMaxMissedFileBytes;
    // Starting again from the text as read, with no lines, also removes the quiz's older set.
    if (!fits)
        updated = ReplaceMissedSetInText(text, name, {});
    // An unchanged text is not written, and clearing a set when there is no file does not create
    // one holding only the header.
    if (updated == text || (read == FileReadResult::Missing && updated == std::string(kHeader) + "\r\n"))
        return fits;
    // ReplaceFile stands first so that it runs even when the set did not fit; the result is then
    // false although the file was rewritten.
    return ReplaceFile(path, updated) && fits;
}
