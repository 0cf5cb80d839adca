/*
 * Keeps the command line and works out the program's folders from it, beside small list and
 * number-text helpers. The parameters, the program path and the application folder override are
 * file-wide state that the folder functions read afresh on each call, so a later SetCommandLine or
 * OverrideAppFolder takes effect at once. GetUserDataFolder builds on GetAppFolder, which is also
 * its answer whenever a step towards the per-user folder fails.
 */
#include "framework/fwkUtilities.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "framework/fwkLog.h"
#include "framework/fwkText.h"
#include "platform/PathPieces.h"
#include "platform/VersionInfo.h"
#include "platform/XdgFolders.h"

namespace {
std::string programPath;
std::vector<std::string> parameters;
std::string appFolderOverride;

bool isFolder(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// One level only, like the shell's folder creation; an existing folder or a refusal is not an error here.
void createFolder(const std::string& path) { ::mkdir(path.c_str(), 0777); }
} // namespace

void SetCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i)
        params.emplace_back(argv[i]);
    // argv[0] is not counted among the parameters; with argc 0 the path is empty.
    SetCommandLine(argc > 0 ? argv[0] : "", params);
}

void SetCommandLine(const std::string& path, const std::vector<std::string>& params)
{
    programPath = path;
    parameters = params;
}

const std::vector<std::string>& CommandLineParameters() { return parameters; }

std::string GetExecutablePath()
{
    // The link names the running file however the program was started. The path from the command
    // line serves only when the link cannot be read, and is then resolved against the current
    // folder.
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return path.string();
    auto absolute = std::filesystem::absolute(programPath, error);
    return error ? programPath : absolute.string();
}

// The application folder has always counted a trailing '\\' as a separator as well.
void OverrideAppFolder(const std::string& folder)
{
    appFolderOverride = WithTrailingSlash(folder, PathSeparators::slashOrBackslash);
}

// The line reaches the log only after StartLog has fixed the log's path, and only with the -ver
// switch.
void StartUtilities() { RegisterVersion("fwkUtilities - Version 1.0"); }

void StopUtilities() {}

std::string GetAppFolder()
{
    if (!appFolderOverride.empty())
        return appFolderOverride;
    return WithTrailingSlash(std::filesystem::path(GetExecutablePath()).parent_path().string(),
                             PathSeparators::slashOrBackslash);
}

std::string GetUserDataFolder()
{
    const std::string appFolder = GetAppFolder();
    if (HasSwitch("-userdatainapp"))
        return appFolder;

    // The data folder itself is not created here: if it is missing, the application folder is
    // used.
    std::string folder = XdgDataHomeFolder();
    if (folder.empty() || !isFolder(folder))
        return appFolder;

    const std::string company = GetVersionString("CompanyName");
    if (!company.empty()) {
        // createFolder makes one level, so the company folder has to exist before the product
        // folder is made inside it. Without a company name the product folder lies directly in the
        // data folder.
        folder += company + '/';
        createFolder(folder);
    }
    if (!isFolder(folder))
        return appFolder;

    const std::string product = GetVersionString("ProductName");
    if (product.empty())
        return appFolder;
    folder += product + '/';
    createFolder(folder);
    // createFolder reports nothing, so this check decides whether the folder, new or already
    // there, can be used.
    return isFolder(folder) ? folder : appFolder;
}

std::string GetDesktopFolder() { return XdgDesktopFolder(); }

std::string GetVersionString(const std::string& name) { return LookUpVersionValue(name); }

bool HasSwitch(const std::string& switchText)
{
    // The whole parameter must match, so "-VER" counts as "-ver" but "-ver=1" does not.
    return std::any_of(parameters.begin(), parameters.end(),
                       [&](const std::string& parameter) { return EqualsIgnoringAsciiCase(parameter, switchText); });
}

// std::string compares bytes as unsigned char, which is the ordinal order; stable keeps equal names in place.
void SortStringsAscending(std::vector<std::string>& list) { std::stable_sort(list.begin(), list.end()); }

void SortStringsDescending(std::vector<std::string>& list)
{
    std::stable_sort(list.begin(), list.end(), std::greater<>());
}

bool StringInList(const std::string& text, const std::vector<std::string>& list)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool IsIntegerString(const std::string& text)
{
    // A lone minus sign has no digits and would otherwise pass, since all_of is true for an empty
    // range. Size is not checked: a text that passes may still be too large for an integer type.
    if (text.empty() || text == "-")
        return false;
    const size_t first = text.front() == '-' ? 1 : 0;
    return std::all_of(text.begin() + first, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Any digit other than a leading zero makes the value at least 1, so texts of any length are answered
// without converting them.
bool IsPositiveInteger(const std::string& text)
{
    return IsIntegerString(text) && text.front() != '-' && text.find_first_not_of('0') != std::string::npos;
}

std::string CharsToString(const char* chars) { return chars ? std::string(chars) : std::string(); }
