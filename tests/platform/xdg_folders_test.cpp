// The user-dirs.dirs values that name the desktop folder: a quoted absolute path or one under $HOME.
#include "platform/XdgFolders.h"

#include <gtest/gtest.h>

TEST(XdgFolders, UserDirsValuesArePathsUnderTheHome)
{
    struct Row {
        const char* value;
        const char* path;
    } rows[] = {
        {"\"$HOME/Desktop\"", "/home/u/Desktop/"},
        {"\"$HOME\"", "/home/u/"},
        {"\"/abs/My \\\"Desk\\\"\"", "/abs/My \"Desk\"/"},
        {" \"/abs/desk/\" ", "/abs/desk/"},
        {"\"$HOMEWORK/x\"", ""},
        {"\"desk\"", ""},
        {"\"/unterminated", ""},
        {"/no/quotes", ""},
        {"", ""},
        {"\"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(UserDirsValueToPath(row.value, "/home/u"), row.path) << row.value;
}
