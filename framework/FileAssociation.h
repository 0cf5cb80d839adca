// The quiz file type association for the current user, the freedesktop way: a MIME type for *.zeb
// (a shared-mime-info package under mime/packages), this program's desktop entry under applications/,
// that entry as the type's default application in $XDG_CONFIG_HOME/mimeapps.list, and the program's
// icon in the hicolor icon theme. An installed program finds the MIME type, the entry and the icons
// in the system data folders already; only a program that no installed entry starts (a build tree, a
// copy run from elsewhere) copies them into $XDG_DATA_HOME. Nothing here shows anything or throws:
// failures are return values, files are replaced whole with ReplaceFile (fwkFile.h), and other
// programs' lines are kept as they were.
//
// The prompt and the settings live in dialogs/UntExtensionCheck.h (RunExtensionCheck), which is what
// the main window calls.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kQuizMimeType = "application/x-marvoke-zeb";
inline constexpr const char* kQuizDesktopEntry = "marvoke-zeb.desktop";
inline constexpr const char* kQuizMimePackage = "marvoke-zeb.xml";
inline constexpr const char* kQuizIconName = "marvoke-zeb";

// Every folder ends with '/'; dataHome and configHome are empty when neither the variable nor the home
// folder gives an absolute one.
struct FileAssociationFolders {
    std::string dataHome;                // $XDG_DATA_HOME, else ~/.local/share
    std::string configHome;              // $XDG_CONFIG_HOME, else ~/.config
    std::vector<std::string> dataDirs;   // $XDG_DATA_DIRS, else /usr/local/share, /usr/share
    std::vector<std::string> configDirs; // $XDG_CONFIG_DIRS, else /etc/xdg
    std::vector<std::string> desktops;   // the names in $XDG_CURRENT_DESKTOP, lower-cased
};
FileAssociationFolders FileAssociationFoldersFromEnvironment();

// The default application comes from the first mimeapps.list that names one for the type, read in
// the order the desktop reads them: in the config home, each config dir, the data home's applications/
// and each data dir's applications/, first "<desktop>-mimeapps.list" for each current desktop, then
// "mimeapps.list".
enum class FileAssociationState {
    Missing,    // no list names a default application for the quiz type
    Ours,       // the deciding default is exactly our desktop file ID, and the entry found for it starts
                // programPath
    Stale,      // the default is our ID, but its entry is gone, unreadable, or starts another program; or
                // a copy of the entry in the data home hides an installed entry that starts programPath
    Other,      // anything else: an empty value, another ID (ours in other letters included)
    Unreadable, // the folders are unknown or a list in the config home exists but cannot be read
};
// programPath is the running program; the entry's program counts when both name the same file after
// links are resolved, so an installed entry naming a link to the program is ours. A list outside the
// config home that cannot be read is passed over, as the desktop does.
FileAssociationState ReadFileAssociation(const FileAssociationFolders& folders, const std::string& programPath);
// The same for the running program.
FileAssociationState ReadFileAssociation(const FileAssociationFolders& folders);

// A PNG picture of the program's icon, size × size pixels.
struct FileAssociationIcon {
    int size = 0;
    std::string png;
};

// Makes our desktop entry the quiz type's default where the desktop looks first: in the config home's
// mimeapps.list, and in each of its desktop-specific lists that names another default.
//
// When an installed entry (the first for our ID in the data dirs) starts programPath, only the default
// is written; copies in the data home that would hide or repeat the installed files are removed first:
// an entry we wrote (or any that starts another program), and a MIME package and icons with exactly our
// bytes. Otherwise the MIME package and the desktop entry (its Exec passes the file as the first
// argument) are written before the default, and the icons after it into
// $XDG_DATA_HOME/icons/hicolor/<size>x<size>/apps (empty pictures skipped).
//
// Stops at the first refused write or removal; refreshes the MIME, desktop and icon databases of the
// data home that changed with update-mime-database, update-desktop-database and gtk-update-icon-cache
// when they are on the PATH. Returns false when a write failed; the tools' outcome is not reported.
bool RegisterFileAssociation(const FileAssociationFolders& folders, const std::string& programPath,
                             const std::vector<FileAssociationIcon>& icons = {});

// The pieces, exposed for tests.

// The default application named for mimeType in the [Default Applications] group of a mimeapps.list
// text; found is false when there is no such key.
std::string FileAssociationDefaultApp(const std::string& mimeAppsText, const std::string& mimeType, bool& found);
// The same text with mimeType's default set to desktopEntry: the key is replaced where it stands (later
// duplicates of it dropped), added at the end of the group, or a group is appended. Every other line keeps
// its bytes and its place.
std::string FileAssociationWithDefaultApp(const std::string& mimeAppsText, const std::string& mimeType,
                                          const std::string& desktopEntry);
// The desktop entry text; empty when the path cannot be written in an Exec line (control characters).
std::string FileAssociationDesktopEntry(const std::string& programPath);
// The program an entry's Exec line starts, as written: the first argument of the [Desktop Entry] group's
// Exec, unescaped and unquoted. Empty when there is none or it is malformed (an unclosed quote, a field
// code in it).
std::string FileAssociationExecProgram(const std::string& desktopEntryText);
std::string FileAssociationMimePackage();
// Runs a program found on the PATH with the given arguments (no shell), its output discarded, and
// waits for it. False when it could not be started or did not exit with 0.
bool FileAssociationRunTool(const std::string& program, const std::vector<std::string>& arguments);
