// The freedesktop stand-ins for the Windows shell folders: the XDG base folders (per-user data and
// configuration, and the system-wide search lists) and the desktop (XDG_DESKTOP_DIR in user-dirs.dirs,
// else ~/Desktop). Folder texts end with '/'; an empty text means the folder could not be worked out.
// Relative values in the XDG variables are invalid and ignored, as the base folder rules ask.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The user's home folder ($HOME, else the password database), without a trailing '/'.
std::string HomeFolder();

// The base data folder ($XDG_DATA_HOME, else ~/.local/share), created (with its parents) when missing.
// Empty when it cannot be worked out or created.
std::string XdgDataHomeFolder();
// The same folder, neither created nor tested for existence.
std::string XdgDataHomePath();
// The base configuration folder ($XDG_CONFIG_HOME, else ~/.config), neither created nor tested.
std::string XdgConfigHomePath();
// The system search lists, most important first: $XDG_DATA_DIRS (else /usr/local/share/, /usr/share/)
// and $XDG_CONFIG_DIRS (else /etc/xdg/). Relative and empty entries are skipped.
std::vector<std::string> XdgDataDirs();
std::vector<std::string> XdgConfigDirs();
// The names in $XDG_CURRENT_DESKTOP, lower-cased, in their order (empty ones and any with a "/" skipped).
std::vector<std::string> XdgCurrentDesktops();

// The desktop folder; neither created nor tested for existence.
std::string XdgDesktopFolder();

// The path that one user-dirs.dirs value stands for: the text between the double quotes with backslash
// escapes resolved and a leading "$HOME" replaced by home. Empty for a value that is not an absolute path.
std::string UserDirsValueToPath(std::string_view value, const std::string& home);
