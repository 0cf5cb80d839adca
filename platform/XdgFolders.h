// The freedesktop stand-ins for the Windows shell folders: the per-user data folder ($XDG_DATA_HOME, else
// ~/.local/share) and the desktop (XDG_DESKTOP_DIR in user-dirs.dirs, else ~/Desktop). Folder texts end
// with '/'; an empty text means the folder could not be worked out.
#pragma once

#include <string>
#include <string_view>

// The user's home folder ($HOME, else the password database), without a trailing '/'.
std::string HomeFolder();

// The base data folder, created (with its parents) when missing. Empty when it cannot be worked out or
// created.
std::string XdgDataHomeFolder();

// The desktop folder; neither created nor tested for existence.
std::string XdgDesktopFolder();

// The path that one user-dirs.dirs value stands for: the text between the double quotes with backslash
// escapes resolved and a leading "$HOME" replaced by home. Empty for a value that is not an absolute path.
std::string UserDirsValueToPath(std::string_view value, const std::string& home);
