/*
 * Cuts a path text at its last separator: nameStart finds the cut, FolderPart and NamePart take
 * its two sides, and ExtensionOf searches the name side alone. The views returned point into the
 * caller's text and last no longer than it does.
 */
#include "platform/PathPieces.h"

namespace {
std::string_view separatorsOf(PathSeparators separators)
{
    return separators == PathSeparators::slash ? std::string_view("/") : std::string_view("/\\");
}

// Where the name starts: just past the last separator, or 0.
size_t nameStart(std::string_view path, PathSeparators separators)
{
    const size_t last = path.find_last_of(separatorsOf(separators));
    return last == std::string_view::npos ? 0 : last + 1;
}
} // namespace

std::string WithTrailingSlash(std::string_view folder, PathSeparators separators)
{
    std::string result(folder);
    // An empty folder stays empty, since adding '/' would turn it into the root.
    if (!folder.empty() && separatorsOf(separators).find(folder.back()) == std::string_view::npos)
        result += '/';
    return result;
}

std::string_view FolderPart(std::string_view path, PathSeparators separators)
{
    return path.substr(0, nameStart(path, separators));
}

std::string_view NamePart(std::string_view path, PathSeparators separators)
{
    return path.substr(nameStart(path, separators));
}

std::string_view ExtensionOf(std::string_view path, PathSeparators separators)
{
    const std::string_view name = NamePart(path, separators);
    // A leading dot counts too: ".zeb" is all extension.
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}
