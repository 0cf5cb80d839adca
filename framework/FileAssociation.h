// The quiz file type association for the current user, the freedesktop way: a MIME type for *.zeb
// (a shared-mime-info package under $XDG_DATA_HOME/mime/packages), this program's desktop entry under
// $XDG_DATA_HOME/applications, and that entry as the type's default application in
// $XDG_CONFIG_HOME/mimeapps.list. Nothing here shows anything or throws: failures are return values,
// files are replaced whole with ReplaceFile (fwkFile.h), and other programs' lines are kept as they were.
//
// The prompt and the settings live in dialogs/UntExtensionCheck.h (RunExtensionCheck), which is what
// the main window calls.
#pragma once

#include <string>

inline constexpr const char* kQuizMimeType = "application/x-marvoke-zeb";
inline constexpr const char* kQuizDesktopEntry = "marvoke-zeb.desktop";
inline constexpr const char* kQuizMimePackage = "marvoke-zeb.xml";

// Both folders end with '/'; empty when neither the variable nor the home folder gives an absolute one.
struct FileAssociationFolders {
    std::string dataHome;   // $XDG_DATA_HOME, else ~/.local/share
    std::string configHome; // $XDG_CONFIG_HOME, else ~/.config
};
FileAssociationFolders FileAssociationFoldersFromEnvironment();

enum class FileAssociationState {
    Missing,    // mimeapps.list names no default application for the quiz type
    Ours,       // the default is this program's desktop entry (letter case ignored)
    Other,      // anything else, an empty value included
    Unreadable, // the folders are unknown or mimeapps.list exists but cannot be read
};
FileAssociationState ReadFileAssociation(const FileAssociationFolders& folders);

// Writes the MIME package, the desktop entry (its Exec passes the file as the first argument) and the
// default application, in that order, stopping at the first refused write; then refreshes the MIME and
// desktop databases with update-mime-database and update-desktop-database when they are on the PATH.
// Returns false when a write failed; the tools' outcome is not reported.
bool RegisterFileAssociation(const FileAssociationFolders& folders, const std::string& programPath);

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
std::string FileAssociationMimePackage();
// Runs a program found on the PATH with the given arguments (no shell), its output discarded, and
// waits for it. False when it could not be started or did not exit with 0.
bool FileAssociationRunTool(const std::string& program, const std::string& argument);
