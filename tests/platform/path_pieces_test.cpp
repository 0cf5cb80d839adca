// The path pieces by text: '/' separates folders, and '\' too only when a caller reads names that may
// come from Windows.
#include "platform/PathPieces.h"

#include <gtest/gtest.h>

namespace {
constexpr PathSeparators kSlash = PathSeparators::slash;
constexpr PathSeparators kBoth = PathSeparators::slashOrBackslash;
} // namespace

TEST(PathPieces, TrailingSlash)
{
    const struct {
        const char* folder;
        PathSeparators separators;
        const char* result;
    } rows[] = {
        {"", kSlash, ""},
        {"", kBoth, ""},
        {"/data", kSlash, "/data/"},
        {"/data/", kSlash, "/data/"},
        {"/", kSlash, "/"},
        {"relative", kSlash, "relative/"},
        // On Linux a folder may be named "x\": it still needs its '/'.
        {"/data/x\\", kSlash, "/data/x\\/"},
        {"C:\\data\\", kBoth, "C:\\data\\"},
        {"/data", kBoth, "/data/"},
        {"/data/", kBoth, "/data/"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WithTrailingSlash(row.folder, row.separators), row.result)
            << '"' << row.folder << "\" " << (row.separators == kBoth ? "with '\\'" : "'/' only");
}

TEST(PathPieces, FolderNameAndExtension)
{
    const struct {
        const char* path;
        PathSeparators separators;
        const char* folder;
        const char* name;
        const char* extension;
    } rows[] = {
        {"/home/u/quiz.zeb", kSlash, "/home/u/", "quiz.zeb", ".zeb"},
        {"quiz.zeb", kSlash, "", "quiz.zeb", ".zeb"},
        {"/home/u/", kSlash, "/home/u/", "", ""},
        {"", kSlash, "", "", ""},
        {"/", kSlash, "/", "", ""},
        {"archive.tar.gz", kSlash, "", "archive.tar.gz", ".gz"},
        {"/a.d/README", kSlash, "/a.d/", "README", ""},  // a dot in a folder's name is no extension
        {"/a/.zeb", kSlash, "/a/", ".zeb", ".zeb"},      // a name that is all extension
        {"/a/name.", kSlash, "/a/", "name.", "."},
        {"pics\\cat.bmp", kSlash, "", "pics\\cat.bmp", ".bmp"},
        {"pics\\cat.bmp", kBoth, "pics\\", "cat.bmp", ".bmp"},
        {"pics.d\\cat", kSlash, "", "pics.d\\cat", ".d\\cat"},
        {"pics.d\\cat", kBoth, "pics.d\\", "cat", ""},
        {"/q/pics\\sub/cat.BMP", kBoth, "/q/pics\\sub/", "cat.BMP", ".BMP"},
        {"/q/sub\\", kBoth, "/q/sub\\", "", ""},
    };
    for (const auto& row : rows) {
        const std::string what =
            std::string("\"") + row.path + "\" " + (row.separators == kBoth ? "with '\\'" : "'/' only");
        EXPECT_EQ(FolderPart(row.path, row.separators), row.folder) << what;
        EXPECT_EQ(NamePart(row.path, row.separators), row.name) << what;
        EXPECT_EQ(ExtensionOf(row.path, row.separators), row.extension) << what;
    }
}
