// The layers of the program, lowest first, and which of them each may include. Every #include of one of the
// project's own headers in the program's sources must point to its own layer or to one it is allowed to use;
// a failure names the file, the line and the header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_support.h"

namespace fs = std::filesystem;

namespace {
// Folder (relative to the source root) → layer. The longest matching folder wins, so app/core is the quiz
// core although it lies inside app.
const std::map<std::string, std::string> kLayerOfFolder = {
    {"platform", "platform"},
    {"framework", "framework"},
    {"image", "image"},
    {"app/core", "quiz core"},
    {"performance/core", "performance core"},
    {"platform/qt", "window kit"},
    {"framework/qt", "window kit"},
    {"app", "main window"},
    {"performance", "performance window"},
    {"dialogs", "dialogs"},
};

// Layer → the layers its files may include (besides its own).
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {}},
    {"framework", {"platform"}},
    {"image", {"platform", "framework"}},
    {"quiz core", {"platform", "framework", "image"}},
    {"performance core", {"platform", "framework"}},
    {"window kit", {"platform", "framework"}},
    {"dialogs", {"platform", "framework", "image", "window kit"}},
    {"performance window", {"platform", "framework", "performance core", "window kit"}},
    // The program and its main window open every other window.
    {"main window",
     {"platform", "framework", "image", "quiz core", "performance core", "window kit", "dialogs", "performance window"}},
};

// The layer a path relative to the source root belongs to; empty when it is in none.
std::string layerOf(const std::string& relativePath)
{
    std::string best;
    std::string layer;
    for (const auto& [folder, name] : kLayerOfFolder) {
        if (relativePath.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) {
            best = folder;
            layer = name;
        }
    }
    return layer;
}

// The file a quoted include names, relative to the source root: the compiler looks beside the including
// file first ("UntMain.h", "../app/UntMain.h"), then along the include path, whose roots mirror the source
// root.
std::string includedFile(const fs::path& root, const std::string& file, const std::string& header)
{
    const fs::path beside = (fs::path(file).parent_path() / header).lexically_normal();
    std::error_code error;
    if (fs::is_regular_file(root / beside, error))
        return beside.generic_string();
    return fs::path(header).lexically_normal().generic_string();
}

struct Violation {
    std::string file;
    int line;
    std::string header;   // as the include spells it
    std::string included; // the file it names, from the source root
};

// Every include of a project header, in the sources under `root` (app/main.cpp is the program and may
// include anything).
std::vector<Violation> findViolations(const fs::path& root)
{
    static const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Violation> found;
    for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string file = fs::relative(entry->path(), root).generic_string();
        const std::string own = layerOf(file);
        if (entry->is_directory() && entry.depth() == 0 && layerOf(file + "/x.h").empty())
            entry.disable_recursion_pending(); // build trees, tests and tools are not layers
        const std::string ext = entry->path().extension().string();
        if (own.empty() || !entry->is_regular_file() || file == "app/main.cpp" ||
            (ext != ".h" && ext != ".cpp" && ext != ".inc"))
            continue;
        std::ifstream in(entry->path());
        std::string text;
        std::smatch match;
        for (int number = 1; std::getline(in, text); ++number) {
            if (!std::regex_search(text, match, includeLine))
                continue;
            const std::string included = includedFile(root, file, match[1]);
            const std::string target = layerOf(included);
            if (!target.empty() && target != own && !kMayInclude.at(own).count(target))
                found.push_back({file, number, match[1], included});
        }
    }
    return found;
}
} // namespace

TEST(Layers, EveryLayerIncludesOnlyTheLayersBelowIt)
{
    const std::vector<Violation> violations = findViolations(ZEB_SOURCE_DIR);
    for (const Violation& v : violations)
        ADD_FAILURE() << v.file << ":" << v.line << " includes \"" << v.header << "\" (" << layerOf(v.file)
                      << " may not use " << layerOf(v.included) << ")";
}

// It is the file an include names that counts, however the include spells it.
TEST(Layers, AnIncludeCountsByTheFileItNames)
{
    ScratchFolder root;
    WriteBytes(root.path() / "app/UntMain.h", "");
    WriteBytes(root.path() / "dialogs/UntAbout.h", "");
    const struct {
        const char* file;
        const char* include;
        bool allowed;
    } cases[] = {
        {"dialogs/a.cpp", "app/UntMain.h", false},
        {"dialogs/b.cpp", "../app/UntMain.h", false},
        {"performance/c.cpp", "./../app/UntMain.h", false},
        {"framework/qt/d.cpp", "../../dialogs/UntAbout.h", false},
        {"dialogs/e.cpp", "UntAbout.h", true},
        {"app/f.cpp", "../dialogs/UntAbout.h", true},
    };
    for (const auto& c : cases)
        WriteBytes(root.path() / c.file, std::string("#include \"") + c.include + "\"\n");
    std::set<std::string> flagged;
    for (const Violation& v : findViolations(root.path()))
        flagged.insert(v.file);
    for (const auto& c : cases)
        EXPECT_EQ(flagged.count(c.file) == 0, c.allowed) << c.file << " includes \"" << c.include << "\"";
}

TEST(Layers, EverySourceFolderHasALayer)
{
    // A new top-level folder of program code must be given a layer above, or its includes go unchecked.
    static const std::set<std::string> notProgram = {"tests", "fuzz", "bench", "tools", "docs", "examples"};
    for (const auto& entry : fs::directory_iterator(ZEB_SOURCE_DIR)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || notProgram.count(name) || name.rfind("build", 0) == 0 || name[0] == '.')
            continue;
        bool hasCode = false;
        for (const auto& file : fs::directory_iterator(entry.path()))
            hasCode = hasCode || file.path().extension() == ".cpp";
        EXPECT_TRUE(!hasCode || !layerOf(name + "/x.h").empty()) << name << "/ holds code but belongs to no layer";
    }
}
