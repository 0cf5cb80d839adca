#include "framework/FileAssociation.h"

#include "framework/fwkFile.h"
#include "framework/fwkUtilities.h"
#include "platform/PathPieces.h"
#include "platform/XdgFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const kDefaultGroup = "[Default Applications]";
const char* const kDesktopEntryGroup = "[Desktop Entry]";

std::string trim(const std::string& text)
{
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A line of a key file, split without losing a byte: text is the line without its '\n'.
struct KeyFileLine {
    std::string text;
    bool isGroup = false;
    bool isDefaultGroup = false;
    std::string key; // empty for groups, comments and blank lines
};

std::vector<KeyFileLine> splitKeyFile(const std::string& content)
{
    std::vector<KeyFileLine> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        KeyFileLine line;
        line.text = content.substr(start, end - start);
        std::string bare = trim(line.text);
        if (!bare.empty() && bare.front() == '[') {
            line.isGroup = true;
            line.isDefaultGroup = bare == kDefaultGroup;
        } else if (!bare.empty() && bare.front() != '#') {
            size_t equals = bare.find('=');
            if (equals != std::string::npos)
                line.key = trim(bare.substr(0, equals));
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string valueOf(const std::string& lineText)
{
    return trim(lineText.substr(lineText.find('=') + 1));
}

// The value of the first key of that name in the group (header text with its brackets); found is false
// when there is none.
std::string keyFileValue(const std::string& content, const std::string& group, const std::string& key, bool& found)
{
    found = false;
    bool inGroup = false;
    for (const KeyFileLine& line : splitKeyFile(content)) {
        if (line.isGroup) {
            inGroup = trim(line.text) == group;
            continue;
        }
        if (inGroup && line.key == key) {
            found = true;
            return valueOf(line.text);
        }
    }
    return {};
}

// A key file string value with its escapes resolved: \s, \n, \t, \r and \\. Any other backslash is
// kept as it stands.
std::string unescapeStringValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[i + 1]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += value[i]; out += value[i + 1]; break;
        }
        ++i;
    }
    return out;
}

// The absolute folders of a colon-separated list, each ending with '/'; relative and empty entries
// are skipped.
std::vector<std::string> absoluteFolders(std::string_view list)
{
    std::vector<std::string> folders;
    while (!list.empty()) {
        const size_t colon = list.find(':');
        std::string folder(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        if (folder.empty() || folder.front() != '/')
            continue;
        folders.push_back(WithTrailingSlash(folder));
    }
    return folders;
}

// A program named without a folder is looked up on the PATH, as the desktop does when it starts the
// entry. Empty when it names no executable file there, and for a relative path, which depends on
// whoever starts it.
std::string programOnPath(const std::string& program)
{
    if (program.empty() || program.front() == '/')
        return program;
    if (program.find('/') != std::string::npos)
        return {};
    const char* path = std::getenv("PATH");
    for (const std::string& folder : absoluteFolders(path ? path : "")) {
        const std::string candidate = folder + program;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Whether both paths name the same existing file once links and dot folders are resolved.
bool sameProgram(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ecA, ecB;
    const fs::path canonicalA = fs::canonical(a, ecA);
    const fs::path canonicalB = fs::canonical(b, ecB);
    return !ecA && !ecB && canonicalA == canonicalB;
}

// The line end a file already uses, so that added lines match it.
std::string lineEndOf(const std::string& content)
{
    size_t newline = content.find('\n');
    if (newline != std::string::npos && newline > 0 && content[newline - 1] == '\r')
        return "\r\n";
    return "\n";
}

// A mimeapps.list or desktop entry is a few kilobytes; the cap only stops a read that would never end.
constexpr size_t kMaxKeyFileBytes = size_t(16) << 20;

// A file that is not there reads as empty; false when it is there but cannot be read (a folder in its
// place, a link naming nothing, no permission).
bool readKeyFile(const std::string& path, std::string& content)
{
    const FileReadResult result = ReadWholeFile(path, kMaxKeyFileBytes, content);
    return result == FileReadResult::Ok || result == FileReadResult::Missing;
}

// Replaces path whole, creating the folders it goes in; a link is followed, so a linked mimeapps.list
// stays a link.
bool writeFile(const std::string& path, const std::string& content)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    return !ec && ReplaceFile(path, content);
}

// An Exec argument in double quotes, as the desktop entry rules ask: ", `, $ and \ escaped with a
// backslash inside the quotes, % doubled, and every backslash doubled again for the string value.
bool quoteExecArgument(const std::string& argument, std::string& quoted)
{
    quoted = "\"";
    for (char c : argument) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
        switch (c) {
        case '"':
        case '`':
        case '$':
            quoted += "\\\\"; // the Exec-level backslash, doubled for the string value
            quoted += c;
            break;
        case '\\':
            quoted += "\\\\\\\\";
            break;
        case '%':
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    quoted += '"';
    return true;
}

} // namespace

FileAssociationFolders FileAssociationFoldersFromEnvironment()
{
    return {XdgDataHomePath(), XdgConfigHomePath(), XdgDataDirs(), XdgConfigDirs(), XdgCurrentDesktops()};
}

namespace {

// The mimeapps.list files in the order the desktop reads them; the config home's come first.
std::vector<std::string> mimeAppsLists(const FileAssociationFolders& folders)
{
    std::vector<std::string> bases{folders.configHome};
    bases.insert(bases.end(), folders.configDirs.begin(), folders.configDirs.end());
    bases.push_back(folders.dataHome + "applications/");
    for (const std::string& folder : folders.dataDirs)
        bases.push_back(folder + "applications/");
    std::vector<std::string> lists;
    for (const std::string& base : bases) {
        for (const std::string& desktop : folders.desktops)
            lists.push_back(base + desktop + "-mimeapps.list");
        lists.push_back(base + "mimeapps.list");
    }
    return lists;
}

} // namespace

std::string FileAssociationDefaultApp(const std::string& mimeAppsText, const std::string& mimeType, bool& found)
{
    // A list of entries, most preferred first.
    const std::string value = keyFileValue(mimeAppsText, kDefaultGroup, mimeType, found);
    return trim(value.substr(0, value.find(';')));
}

std::string FileAssociationExecProgram(const std::string& desktopEntryText)
{
    bool found = false;
    const std::string exec = unescapeStringValue(keyFileValue(desktopEntryText, kDesktopEntryGroup, "Exec", found));
    size_t i = exec.find_first_not_of(" \t");
    if (i == std::string::npos)
        return {};
    std::string program;
    if (exec[i] == '"') {
        // Inside double quotes a backslash escapes ", `, $ and itself; the quote must end the argument.
        bool closed = false;
        for (++i; i < exec.size(); ++i) {
            const bool escape = exec[i] == '\\' && i + 1 < exec.size() &&
                                std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos;
            if (escape) {
                program += exec[++i];
            } else if (exec[i] == '"') {
                closed = true;
                ++i;
                break;
            } else {
                program += exec[i];
            }
        }
        if (!closed || (i < exec.size() && exec[i] != ' ' && exec[i] != '\t'))
            return {};
    } else {
        program = exec.substr(i, exec.find_first_of(" \t", i) - i);
    }
    // "%%" is a literal percent sign; any other field code is no part of a program's path.
    std::string unescaped;
    for (size_t j = 0; j < program.size(); ++j) {
        if (program[j] == '%') {
            if (j + 1 == program.size() || program[j + 1] != '%')
                return {};
            ++j;
        }
        unescaped += program[j];
    }
    return unescaped;
}

std::string FileAssociationWithDefaultApp(const std::string& mimeAppsText, const std::string& mimeType,
                                          const std::string& desktopEntry)
{
    std::vector<KeyFileLine> lines = splitKeyFile(mimeAppsText);
    const bool crlf = lineEndOf(mimeAppsText) == "\r\n";
    KeyFileLine entry;
    entry.text = mimeType + "=" + desktopEntry + (crlf ? "\r" : "");
    entry.key = mimeType;

    // Replace the key where it stands; drop later copies of it, which would make the default ambiguous.
    std::vector<KeyFileLine> result;
    bool inDefaultGroup = false;
    bool replaced = false;
    for (const KeyFileLine& line : lines) {
        if (line.isGroup)
            inDefaultGroup = line.isDefaultGroup;
        if (inDefaultGroup && line.key == mimeType) {
            if (!replaced)
                result.push_back(entry);
            replaced = true;
            continue;
        }
        result.push_back(line);
    }

    bool addedAtEnd = false;
    if (!replaced) {
        size_t group = 0;
        while (group < result.size() && !result[group].isDefaultGroup)
            ++group;
        if (group < result.size()) {
            // After the group's last non-blank line, so blank separators stay where they were.
            size_t insertAt = group + 1;
            for (size_t i = group + 1; i < result.size() && !result[i].isGroup; ++i)
                if (!trim(result[i].text).empty())
                    insertAt = i + 1;
            result.insert(result.begin() + std::ptrdiff_t(insertAt), entry);
            addedAtEnd = insertAt == result.size() - 1;
        } else {
            if (!result.empty() && !trim(result.back().text).empty())
                result.push_back(KeyFileLine{crlf ? "\r" : "", false, false, {}});
            KeyFileLine header;
            header.text = std::string(kDefaultGroup) + (crlf ? "\r" : "");
            header.isGroup = header.isDefaultGroup = true;
            result.push_back(header);
            result.push_back(entry);
            addedAtEnd = true;
        }
    }

    std::string out;
    for (size_t i = 0; i < result.size(); ++i) {
        out += result[i].text;
        if (i + 1 < result.size())
            out += '\n';
    }
    // A last line without a line end stays so, unless ours now follows it.
    if (!result.empty() && (addedAtEnd || mimeAppsText.empty() || mimeAppsText.back() == '\n'))
        out += '\n';
    return out;
}

std::string FileAssociationDesktopEntry(const std::string& programPath)
{
    std::string program;
    if (programPath.empty() || !quoteExecArgument(programPath, program))
        return {};
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n"
                       "Name=Marvoke ZEB\n"
                       "GenericName=Quiz Program\n"
                       "Comment=Take multiple-choice quizzes\n"
                       "Exec=") +
           program +
           " %f\n"
           "Icon=marvoke-zeb\n"
           "Terminal=false\n"
           "Categories=Education;\n"
           "MimeType=" +
           kQuizMimeType + ";\n";
}

std::string FileAssociationMimePackage()
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"") +
           kQuizMimeType +
           "\">\n"
           "    <comment>Marvoke ZEB quiz</comment>\n"
           "    <sub-class-of type=\"text/plain\"/>\n"
           "    <icon name=\"marvoke-zeb\"/>\n"
           "    <glob pattern=\"*.zeb\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

namespace {

// Whether an entry's text is exactly what this program writes for some program path.
bool writtenByUs(const std::string& desktopEntryText)
{
    const std::string program = FileAssociationExecProgram(desktopEntryText);
    return !program.empty() && desktopEntryText == FileAssociationDesktopEntry(program);
}

bool startsProgram(const std::string& desktopEntryText, const std::string& programPath)
{
    return sameProgram(programOnPath(FileAssociationExecProgram(desktopEntryText)), programPath);
}

std::string entryPath(const std::string& dataFolder) { return dataFolder + "applications/" + kQuizDesktopEntry; }

// The entry the desktop finds for our ID in these folders: the first one there, which hides the rest.
// Missing when no folder has one.
FileReadResult firstEntry(const std::vector<std::string>& dataFolders, std::string& text)
{
    for (const std::string& folder : dataFolders) {
        const FileReadResult result = ReadWholeFile(entryPath(folder), kMaxKeyFileBytes, text);
        if (result != FileReadResult::Missing)
            return result;
    }
    return FileReadResult::Missing;
}

bool entryStartsProgram(const std::vector<std::string>& dataFolders, const std::string& programPath)
{
    std::string text;
    return firstEntry(dataFolders, text) == FileReadResult::Ok && startsProgram(text, programPath);
}

// Whether the installed program is the one running: then the system folders hold its entry, MIME type
// and icons, and the data home needs no copy of them.
bool installedEntryStartsProgram(const FileAssociationFolders& folders, const std::string& programPath)
{
    return entryStartsProgram(folders.dataDirs, programPath);
}

// A copy of the entry in the data home that stands in front of a working installed entry, and that is
// ours to remove: one we wrote, or one that no longer starts this program.
bool homeEntryHidesInstalled(const FileAssociationFolders& folders, const std::string& programPath)
{
    std::string text;
    return installedEntryStartsProgram(folders, programPath) &&
           ReadWholeFile(entryPath(folders.dataHome), kMaxKeyFileBytes, text) == FileReadResult::Ok &&
           (writtenByUs(text) || !startsProgram(text, programPath));
}

enum class DefaultLookup { Found, None, Unreadable };

// The quiz type's default application in the first list that names one. A list in the config home that
// cannot be read leaves the default unknown; elsewhere it is passed over.
DefaultLookup effectiveDefaultApp(const FileAssociationFolders& folders, std::string& app)
{
    const std::vector<std::string> lists = mimeAppsLists(folders);
    for (size_t i = 0; i < lists.size(); ++i) {
        std::string content;
        if (!readKeyFile(lists[i], content)) {
            if (i <= folders.desktops.size()) // the config home's lists come first
                return DefaultLookup::Unreadable;
            continue;
        }
        bool found = false;
        app = FileAssociationDefaultApp(content, kQuizMimeType, found);
        if (found)
            return DefaultLookup::Found;
    }
    return DefaultLookup::None;
}

} // namespace

FileAssociationState ReadFileAssociation(const FileAssociationFolders& folders, const std::string& programPath)
{
    if (folders.configHome.empty() || folders.dataHome.empty())
        return FileAssociationState::Unreadable;
    std::string app;
    switch (effectiveDefaultApp(folders, app)) {
    case DefaultLookup::Unreadable: return FileAssociationState::Unreadable;
    case DefaultLookup::None: return FileAssociationState::Missing;
    case DefaultLookup::Found: break;
    }
    // Desktop file IDs are case-sensitive: another spelling is another entry.
    if (app != kQuizDesktopEntry)
        return FileAssociationState::Other;
    std::vector<std::string> dataFolders{folders.dataHome};
    dataFolders.insert(dataFolders.end(), folders.dataDirs.begin(), folders.dataDirs.end());
    if (!entryStartsProgram(dataFolders, programPath) || homeEntryHidesInstalled(folders, programPath))
        return FileAssociationState::Stale;
    return FileAssociationState::Ours;
}

FileAssociationState ReadFileAssociation(const FileAssociationFolders& folders)
{
    return ReadFileAssociation(folders, GetExecutablePath());
}

bool FileAssociationRunTool(const std::string& program, const std::vector<std::string>& arguments)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// Sets our default in the config home's mimeapps.list, and in each of its desktop-specific lists that
// names another default, since those are read before it. Lists that are already right are not written.
bool setDefaultWhereItCounts(const FileAssociationFolders& folders)
{
    const std::vector<std::string> lists = mimeAppsLists(folders);
    for (size_t i = 0; i <= folders.desktops.size(); ++i) {
        const bool common = i == folders.desktops.size();
        std::string content;
        if (!readKeyFile(lists[i], content))
            return false;
        bool found = false;
        const std::string app = FileAssociationDefaultApp(content, kQuizMimeType, found);
        if (!common && (!found || app == kQuizDesktopEntry))
            continue;
        const std::string updated = FileAssociationWithDefaultApp(content, kQuizMimeType, kQuizDesktopEntry);
        if (updated != content && !writeFile(lists[i], updated))
            return false;
    }
    return true;
}

// Removes path when it holds exactly these bytes; false only when it does but cannot be removed.
bool removeIfSame(const std::string& path, const std::string& bytes, bool& removed)
{
    std::string content;
    if (ReadWholeFile(path, bytes.size() + 1, content) != FileReadResult::Ok || content != bytes)
        return true;
    std::error_code ec;
    removed = fs::remove(path, ec);
    return !ec;
}

std::string iconPath(const FileAssociationFolders& folders, int size)
{
    const std::string pixels = std::to_string(size);
    return folders.dataHome + "icons/hicolor/" + pixels + "x" + pixels + "/apps/" + kQuizIconName + ".png";
}

// What the data home's databases need after its files changed.
struct Refresh {
    bool mime = false;
    bool desktop = false;
    bool icons = false;
};

// The installed program's files are in the system folders: copies in the data home only hide them (or
// stay behind once the package is removed).
bool removeHomeCopies(const FileAssociationFolders& folders, const std::string& programPath,
                      const std::vector<FileAssociationIcon>& icons, Refresh& refresh)
{
    if (homeEntryHidesInstalled(folders, programPath)) {
        std::error_code ec;
        if (!fs::remove(entryPath(folders.dataHome), ec))
            return false;
        refresh.desktop = true;
    }
    // Anything else there that is no readable entry (a folder, say) still hides the installed one.
    std::string text;
    const FileReadResult left = ReadWholeFile(entryPath(folders.dataHome), kMaxKeyFileBytes, text);
    if (left != FileReadResult::Ok && left != FileReadResult::Missing)
        return false;
    if (!removeIfSame(folders.dataHome + "mime/packages/" + kQuizMimePackage, FileAssociationMimePackage(),
                      refresh.mime))
        return false;
    for (const FileAssociationIcon& icon : icons) {
        if (icon.size <= 0 || icon.png.empty())
            continue;
        bool removed = false;
        if (!removeIfSame(iconPath(folders, icon.size), icon.png, removed))
            return false;
        refresh.icons = refresh.icons || removed;
    }
    return true;
}

void refreshDatabases(const FileAssociationFolders& folders, const Refresh& refresh)
{
    if (refresh.mime)
        FileAssociationRunTool("update-mime-database", {folders.dataHome + "mime"});
    if (refresh.desktop)
        FileAssociationRunTool("update-desktop-database", {folders.dataHome + "applications"});
    // -t: a user's icon folder seldom has the theme's index file.
    if (refresh.icons)
        FileAssociationRunTool("gtk-update-icon-cache", {"-q", "-t", "-f", folders.dataHome + "icons/hicolor"});
}

} // namespace

bool RegisterFileAssociation(const FileAssociationFolders& folders, const std::string& programPath,
                             const std::vector<FileAssociationIcon>& icons)
{
    if (folders.configHome.empty() || folders.dataHome.empty())
        return false;
    const std::string desktopEntry = FileAssociationDesktopEntry(programPath);
    if (desktopEntry.empty())
        return false;

    Refresh refresh;
    if (installedEntryStartsProgram(folders, programPath)) {
        const bool done = removeHomeCopies(folders, programPath, icons, refresh) && setDefaultWhereItCounts(folders);
        refreshDatabases(folders, refresh);
        return done;
    }

    if (!writeFile(folders.dataHome + "mime/packages/" + kQuizMimePackage, FileAssociationMimePackage()))
        return false;
    if (!writeFile(entryPath(folders.dataHome), desktopEntry))
        return false;
    refresh.mime = refresh.desktop = true;
    if (!setDefaultWhereItCounts(folders))
        return false;

    // Last, so that a refused icon never keeps the type from opening the program.
    bool iconsWritten = true;
    for (const FileAssociationIcon& icon : icons) {
        if (icon.size <= 0 || icon.png.empty())
            continue;
        const bool written = writeFile(iconPath(folders, icon.size), icon.png);
        iconsWritten = iconsWritten && written;
        refresh.icons = refresh.icons || written;
    }
    refreshDatabases(folders, refresh);
    return iconsWritten;
}
