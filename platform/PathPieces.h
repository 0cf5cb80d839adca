// The pieces of a path text: the folder with its trailing '/', the name after the last separator, and the
// name's extension. They work on the text alone and never touch the disk. Folder texts end with '/'.
// On Linux only '/' separates folders and '\' is an ordinary character of a name; a picture name written
// in a quiz may come from Windows, where '\' separates folders too, and the callers that read such names
// ask for both separators.
#pragma once

#include <string>
#include <string_view>

enum class PathSeparators { slash, slashOrBackslash };

// `folder` with '/' appended, unless it is empty or already ends with a separator.
std::string WithTrailingSlash(std::string_view folder, PathSeparators separators = PathSeparators::slash);

// Up to and including the last separator ("/a/b.zeb" gives "/a/"); empty when there is none.
std::string_view FolderPart(std::string_view path, PathSeparators separators = PathSeparators::slash);

// What follows the last separator; the whole text when there is none.
std::string_view NamePart(std::string_view path, PathSeparators separators = PathSeparators::slash);

// The name's extension from its last dot, the dot included ("b.tar.gz" gives ".gz"); empty when the name
// has no dot. A dot in a folder's name does not count.
std::string_view ExtensionOf(std::string_view path, PathSeparators separators = PathSeparators::slash);
