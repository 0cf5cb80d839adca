// The sample quiz a new user opens first: its shape, its features, and that every picture it names
// decodes with our own decoders; and every sample quiz shipped passes the quiz checker.
#include "app/core/QuizCheck.h"
#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"
#include "support/scratch_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kExamples = fs::path(ZEB_SOURCE_DIR) / "examples";

// Only a to z change, one byte for one byte, so the result has the length of the input and an
// index found in it also fits the original text.
std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// One question as readSample finds it. The number of answers may be smaller than the count line
// says when the text ends early.
struct SampleQuestion {
    std::string text;
    std::vector<std::string> answers;
};

// A plain reading of the format: question, count, answers, empty lines skipped.
std::vector<SampleQuestion> readSample(const std::string& content)
{
    std::vector<std::string> lines;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);) {
        // The CR goes before the test for emptiness, otherwise a blank line ending in CR LF would
        // be kept as a line holding one CR and shift every later question.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    std::vector<SampleQuestion> questions;
    for (size_t i = 0; i < lines.size();) {
        SampleQuestion q{lines[i++], {}};
        // A count that is missing or not a number becomes 0, which leaves the question without
        // answers. The index still moves on, so the loop always ends.
        const int count = i < lines.size() ? std::atoi(lines[i++].c_str()) : 0;
        for (int k = 0; k < count && i < lines.size(); ++k)
            q.answers.push_back(lines[i++]);
        questions.push_back(q);
    }
    return questions;
}

std::string pictureOf(const std::string& question)
{
    // The marker is matched in any case on the upper-cased copy, but the name is cut from the
    // original so that it keeps its own case.
    const size_t open = upper(question).find("[IMAGE:");
    const size_t close = question.find(']', open);
    if (open == std::string::npos || close == std::string::npos)
        return {};
    // 7 is the length of "[IMAGE:". In "Q [Image:a.bmp]" open is 2 and close is 14, so 5
    // characters from index 9 are taken: "a.bmp".
    return question.substr(open + 7, close - open - 7);
}

std::string extensionOf(const std::string& name) { return upper(fs::path(name).extension().string()); }

// The picture units, started and stopped as the program does.
class PictureUnits {
public:
    PictureUnits()
    {
        StartDataFile();
        StartImageJPG();
        StartImageGIF();
        StartImage();
    }
    // Stops in the exact reverse of the start order. As a destructor it also runs when a failed
    // ASSERT leaves the test early.
    ~PictureUnits()
    {
        StopImage();
        StopImageGIF();
        StopImageJPG();
        StopDataFile();
    }
    PictureUnits(const PictureUnits&) = delete;
    PictureUnits& operator=(const PictureUnits&) = delete;
};

} // namespace

TEST(SampleQuiz, UsesEveryFeatureWithWindowsLineEnds)
{
    const std::string content = ReadBytes(kExamples / "general-knowledge.zeb");
    ASSERT_FALSE(content.empty());
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\n') {
            ASSERT_TRUE(i > 0 && content[i - 1] == '\r') << "lone LF at byte " << i;
        }
        if (content[i] == '\r') {
            ASSERT_TRUE(i + 1 < content.size() && content[i + 1] == '\n') << "lone CR at byte " << i;
        }
    }

    const std::vector<SampleQuestion> questions = readSample(content);
    EXPECT_GE(questions.size(), 15u);
    std::set<std::string> extensions;
    bool all = false, none = false, both = false, sub = false;
    for (const SampleQuestion& q : questions) {
        ASSERT_GE(q.answers.size(), 2u) << q.text;
        ASSERT_LE(q.answers.size(), 6u) << q.text;
        if (!pictureOf(q.text).empty())
            extensions.insert(extensionOf(pictureOf(q.text)));
        bool hasAll = false, hasNone = false;
        for (size_t a = 0; a < q.answers.size(); ++a) {
            // The whole answer must equal the phrase, in any case; an answer that merely contains
            // it does not count.
            hasAll |= upper(q.answers[a]) == "ALL OF THE ABOVE";
            hasNone |= upper(q.answers[a]) == "NONE OF THE ABOVE";
            // Every reference names an answer of its own question.
            for (size_t at = q.answers[a].find("[Sub:"); at != std::string::npos;
                 at = q.answers[a].find("[Sub:", at + 1)) {
                sub = true;
                // 5 skips "[Sub:", and atoi stops at the first character that is no digit, so
                // "[Sub:3]" gives 3. A reference without a number gives 0 and fails the range
                // check, as answers count from 1.
                const int n = std::atoi(q.answers[a].c_str() + at + 5);
                EXPECT_TRUE(n >= 1 && n <= int(q.answers.size())) << q.text << " / " << q.answers[a];
            }
        }
        all |= hasAll;
        none |= hasNone;
        // Needs both phrases within one question, which all and none, gathered over the whole
        // quiz, cannot show.
        both |= hasAll && hasNone;
    }
    EXPECT_TRUE(all && none && both && sub);
    // Compares whole sets, so a format that is missing fails and so does an extra one.
    EXPECT_EQ(extensions, (std::set<std::string>{".ANI", ".BMP", ".CUR", ".GIF", ".ICO", ".JPG", ".PCX", ".TGA"}));
}

TEST(SampleQuiz, EveryPictureDecodes)
{
    struct Expected {
        int width, height;
        int x, y;      // a point well inside one colour
        uint32_t rgb;  // its colour as drawn
        int tolerance; // per component
    };
    // Keyed by the name exactly as the quiz writes it, case included. A picture added to the quiz
    // needs a row here.
    const std::map<std::string, Expected> expected = {
        {"pictures/flag.bmp", {120, 80, 20, 40, 0x009246, 0}},
        {"pictures/flag-japan.pcx", {120, 80, 60, 40, 0xBC002D, 0}},
        {"pictures/traffic-light.ico", {48, 48, 24, 9, 0xEB1E1E, 0}},
        {"pictures/heart.cur", {32, 32, 16, 14, 0xD21428, 0}},
        {"pictures/hourglass.ani", {32, 32, 16, 8, 0xE1B95A, 0}},
        {"pictures/chessboard.gif", {120, 120, 24, 10, 0xB58863, 0}},
        {"pictures/rainbow.jpg", {150, 100, 75, 96, 0x5AAA46, 24}},
        {"pictures/hexagon.tga", {100, 100, 50, 50, 0x78AAF0, 0}},
    };
    // Declared outside the loop so that the units outlive each ImageList, which is destroyed at
    // the end of its own pass.
    const PictureUnits units;
    for (const SampleQuestion& q : readSample(ReadBytes(kExamples / "general-knowledge.zeb"))) {
        const std::string name = pictureOf(q.text);
        if (name.empty())
            continue;
        ASSERT_TRUE(fs::exists(kExamples / name)) << name;
        // Checked before at(), which would throw for an unknown name instead of naming the picture
        // in a failure.
        ASSERT_EQ(expected.count(name), 1u) << name;
        const Expected& e = expected.at(name);
        ImageList picture;
        LoadImage((kExamples / name).string(), picture);
        ASSERT_NE(picture.first(), nullptr) << name;
        EXPECT_FALSE(picture->invalid) << name;
        EXPECT_EQ(picture->width, e.width) << name;
        EXPECT_EQ(picture->height, e.height) << name;
        // The pixel index is worked out from the expected size, so it is used only when the real
        // size agrees.
        if (picture->width == e.width && picture->height == e.height && !picture->invalid) {
            // Rows lie one after another: for flag.bmp the point (20, 40) is index 40 * 120 + 20 =
            // 4820.
            const uint32_t pixel = picture->pixels[size_t(e.y) * size_t(e.width) + size_t(e.x)];
            // Compares the three low bytes one at a time and leaves the top byte out. JPEG is
            // lossy, hence the tolerance: for 0x5AAA46 the lowest byte is 70, and 46 to 94 pass.
            for (int shift : {0, 8, 16}) {
                const int got = int((pixel >> shift) & 0xFF), want = int((e.rgb >> shift) & 0xFF);
                EXPECT_LE(std::abs(got - want), e.tolerance) << name << " component at bit " << shift;
            }
        }
        // These two files hold several images, and walking the list shows that all were loaded,
        // not just the first.
        if (name == "pictures/hourglass.ani" || name == "pictures/traffic-light.ico") {
            int frames = 0;
            for (const imageData* p = picture.first(); p; p = p->next)
                ++frames;
            EXPECT_EQ(frames, name == "pictures/hourglass.ani" ? 4 : 2) << name;
        }
    }
}

// Every quiz in the examples folder loads, and every picture it names decodes: the checker's whole
// report is the OK line.
TEST(SampleQuiz, EverySampleQuizChecksOk)
{
    int quizzes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kExamples)) {
        if (upper(entry.path().extension().string()) != ".ZEB")
            continue;
        ++quizzes;
        // Kept in a named string because argv holds a pointer into it during the call.
        const std::string path = entry.path().string();
        std::ostringstream out;
        const char* argv[] = {"marvoke-zeb", "--check", path.c_str()};
        EXPECT_EQ(RunQuizCheckCommand(3, argv, out), 0) << path << "\n" << out.str();
        const std::string report = out.str();
        // The first newline must be the last character, so the report is a single line. The prefix
        // test is needed too: in an empty report find gives npos, which equals size() - 1.
        EXPECT_TRUE(report.rfind("OK: ", 0) == 0 && report.find('\n') == report.size() - 1) << path << "\n" << report;
    }
    // Without this a folder with no quiz would pass, since the loop would check nothing.
    EXPECT_GE(quizzes, 1) << "no sample quiz in " << kExamples;
}
