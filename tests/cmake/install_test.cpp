// cmake --install of this build tree, staged into a temporary folder with DESTDIR: what lands where a
// Linux desktop looks for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/scratch_support.h"

namespace fs = std::filesystem;

namespace {
// A word for sh -c: quoted, with each quote inside closed, escaped and reopened.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace

TEST(Install, PutsTheProgramManualMenuEntryIconAndFileType)
{
    const fs::path binary = ZEB_BINARY_DIR;
    // The suite runs after a full build; a missing program or manual is a fault of that build.
    ASSERT_TRUE(fs::exists(binary / "marvoke-zeb")) << binary;
    ASSERT_TRUE(fs::exists(binary / "Manual.pdf")) << binary;

    const ScratchFolder scratch;
    const fs::path stage = scratch.path() / "stage";
    const std::string command = "DESTDIR=" + shellQuoted(stage.string()) + " cmake --install " +
                                shellQuoted(binary.string()) + " --prefix '/opt/marvoke zeb' > " +
                                shellQuoted(stage.string() + ".log") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(stage.string() + ".log");

    const fs::path prefix = stage / "opt/marvoke zeb";
    const fs::path program = prefix / "lib/marvoke-zeb/marvoke-zeb";
    EXPECT_TRUE(fs::is_regular_file(program));
    EXPECT_TRUE(fs::is_regular_file(prefix / "lib/marvoke-zeb/Manual.pdf")) << "the manual lies beside the program";
    ASSERT_TRUE(fs::is_symlink(prefix / "bin/marvoke-zeb"));
    EXPECT_TRUE(fs::equivalent(prefix / "bin/marvoke-zeb", program));

    const std::string entry = ReadBytes(prefix / "share/applications/marvoke-zeb.desktop");
    EXPECT_NE(entry.find("\nExec=\"/opt/marvoke zeb/bin/marvoke-zeb\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-marvoke-zeb;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=marvoke-zeb\n"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/mime/packages/marvoke-zeb.xml"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor/48x48/apps/marvoke-zeb.png"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor/256x256/apps/marvoke-zeb.png"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/marvoke-zeb/examples/general-knowledge.zeb"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/marvoke-zeb/examples/pictures/hourglass.ani"));
    EXPECT_FALSE(fs::exists(prefix / "share/mime/mime.cache")) << "a staged install leaves the caches alone";
}
