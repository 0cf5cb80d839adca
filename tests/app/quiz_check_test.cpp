// The quiz checker on good and broken quizzes, and on the sample quiz.
#include "app/core/QuizCheck.h"
#include "support/scratch_support.h"
#include "support/memory_limit.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// In these tests status is 0 for a quiz without problems, warnings allowed, 1 for a quiz with
// problems or one that cannot be read, and 2 for a command line without a file.
struct CheckOutcome {
    int status;
    std::string output;
};

// Runs the checker in this process as the command line would, with its report caught in a string
// instead of printed.
CheckOutcome check(const std::string& path)
{
    std::ostringstream out;
    const char* argv[] = {"marvoke-zeb", "--check", path.c_str()};
    const int status = RunQuizCheckCommand(3, argv, out);
    return {status, out.str()};
}

class QuizCheckFolder : public ::testing::Test {
protected:
    // Writes the content to the same quiz.zeb on each call and returns its path, so a case
    // replaces the one before it. Pictures that a test puts into folder are found because they lie
    // beside the quiz.
    std::string quiz(const std::string& content)
    {
        const fs::path path = folder / "quiz.zeb";
        WriteBytes(path, content);
        return path.string();
    }

    // Has to stay above folder, whose initialiser calls scratch.path(): members are initialised in
    // the order they are declared.
    ScratchFolder scratch;
    fs::path folder = scratch.path();
};

std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Counts the openings of files in one folder while it lives.
class OpenWatch {
public:
    // IN_NONBLOCK lets opened() empty the queue and return; a blocking read would wait there for
    // the next event.
    explicit OpenWatch(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK))
    {
        if (fd_ >= 0)
            inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE); // closings keep equal openings from merging
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watching() const { return fd_ >= 0; }

    // The openings of `name` since the last call.
    int opened(const std::string& name)
    {
        int count = 0;
        // The bytes are read in place as inotify_event, so the buffer needs that type's alignment.
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            // With the queue empty, read returns -1, which ends the count. What was read is gone
            // from the queue, so the next call starts from zero.
            if (length <= 0)
                return count;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events about the folder itself carry no name and have len 0. The name is padded
                // with zero bytes, which the comparison as a C string leaves out.
                if ((event->mask & IN_OPEN) && event->len > 0 && name == event->name)
                    ++count;
                // Events differ in size: len covers the name and its padding, so the next header
                // starts right after them.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
};

} // namespace

TEST_F(QuizCheckFolder, ReportsWhatTheWindowWouldShowWrongly)
{
    // The file exists, so the case that names it is refused for its extension and not as missing.
    // The temporary stream closes at the end of the statement, before any check reads the folder.
    std::ofstream(folder / "picture.png") << "not a picture the program reads";
    const struct {
        const char* name;
        std::string quiz;
        // The "OK" line tells that the quiz was read, not that it passed: a missing picture or a
        // bad reference follows it with status 1. After a loading error that line is left out, but
        // the questions read before the error are still checked.
        int status;
        std::string output;
    } cases[] = {
        {"good", "Q1\r\n2\r\nBoth [Sub:2] and [Sub: 2]\r\nx\r\n\r\nQ2\n3\na\nb\nNONE OF THE ABOVE\n", 0,
         "OK: 2 questions\n"},
        {"one question", "Q\r\n2\r\na\r\nb\r\n", 0, "OK: 1 question\n"},
        {"missing picture", "Look [Image:none.bmp]\r\n2\r\na\r\nb\r\n", 1,
         "OK: 1 question\nQuestion 1: the picture \"none.bmp\" cannot be shown: no file was found at " +
             folder.string() + "/none.bmp (letters in any case).\n"},
        {"format without a decoder", "Q1\r\n2\r\na\r\nb\r\nLook [image:picture.png] here\r\n2\r\na\r\nb\r\n", 1,
         "OK: 2 questions\nQuestion 2: the picture \"picture.png\" cannot be shown: the program does not show "
         "\".png\" pictures (it shows .bmp, .gif, .jpg, .pcx, .tga, .ico, .cur and .ani).\n"},
        {"references to missing answers",
         "Q\r\n3\r\nBoth [Sub:2] and [Sub:9] and [Sub:3]\r\n[Sub:0] or [Sub:-1]\r\n[Sub:two]\r\n", 1,
         "OK: 1 question\n"
         "Question 1, answer 1: [Sub:9] refers to an answer the question does not have.\n"
         "Question 1, answer 2: [Sub:0] refers to an answer the question does not have.\n"
         "Question 1, answer 2: [Sub:-1] refers to an answer the question does not have.\n"
         "Question 1, answer 3: [Sub:two] refers to an answer the question does not have.\n"},
        {"unusable tags", "Q\r\n2\r\nNote] see [Sub:2]\r\nsee [Sub:1\r\n", 1,
         "OK: 1 question\n"
         "Question 1, answer 1: a \"]\" before the first [Sub: keeps its references from being replaced.\n"
         "Question 1, answer 2: [Sub:1 has no closing \"]\".\n"},
        {"lower-case tag is text", "Q\r\n2\r\nBoth [sub:9]\r\nb\r\n", 0, "OK: 1 question\n"},
        {"count out of range", "Q\r\n7\r\n", 1,
         "Question 1 on line 1 indicates that it has 7 possible answers.  However, questions can only have from 2 "
         "to 6 possible answers.\n"
         "line 2: \"7\": the number of answers must be a number from 2 to 6\n"},
        {"records before an error are checked too", "Q [Image:none.gif]\r\n2\r\na\r\nb\r\nQ2\r\n", 1,
         "Question 2 on line 5 does not indicate how many possible answers it has.\n"
         "Question 1: the picture \"none.gif\" cannot be shown: no file was found at " +
             folder.string() + "/none.gif (letters in any case).\n"},
        {"no questions", "\r\n\r\n", 1, "The selected quiz does not contain any questions to ask.\n"},
    };
    // Output is compared whole, so an additional line or a changed order fails the case as well.
    for (const auto& c : cases) {
        const CheckOutcome outcome = check(quiz(c.quiz));
        EXPECT_EQ(outcome.output, c.output) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
    }
}

// What a teacher needs beside the loader's message: the count line itself, why a picture cannot be shown,
// and blanks at the edges of lines, which are warnings only.
TEST_F(QuizCheckFolder, SaysWhereAndWhy)
{
    // A PNG signature under a .bmp name: the checker has to judge by the content to name the real
    // kind.
    WriteBytes(folder / "png.bmp", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, '\0'));
    // The GIF signature with at most two bytes after it, so the file ends inside its header. The
    // format is recognised, and it is the decoding that fails.
    WriteBytes(folder / "cut.gif", "GIF89a\x10\x00");
    // Stored under another letter case than the quiz uses: "flag.bmp" finds it, while "flag"
    // without its extension does not.
    WriteBytes(folder / "Flag.BMP", ReadBytes(fs::path(ZEB_SOURCE_DIR) / "examples/pictures/flag.bmp"));
    // The name has 74 bytes. In the message "sub\" takes 4 of the 60 that an excerpt may have,
    // which leaves 56 for the name, and the backslash becomes a "/" in the path.
    const std::string longName = std::string(70, 'p') + ".gif";
    const std::string countRule = ": the number of answers must be a number from 2 to 6\n";
    const struct {
        const char* name;
        std::string quiz;
        // Blanks at the edges of questions and answers give warnings and leave the status at 0,
        // whereas a blank or tab beside the count makes the quiz unreadable. A warning about the
        // end of a line shows its last 60 bytes: for 100 letters and a blank, 59 letters and the
        // blank.
        int status;
        std::string output;
    } cases[] = {
        {"a word for the count", "Q1\r\n2\r\na\r\nb\r\n\r\n\r\nQ2\r\n\r\nfour\r\na\r\n", 1,
         "Question 2 on line 7 does not correctly indicate how many possible answers it has.\n"
         "line 9: \"four\"" + countRule},
        {"a blank after the count", "Q\r\n4 \r\n", 1,
         "Question 1 on line 1 does not correctly indicate how many possible answers it has.\n"
         "line 2: \"4 \" (it ends with a blank)" + countRule},
        {"a tab before the count", "Q\r\n\t3\r\n", 1,
         "Question 1 on line 1 does not correctly indicate how many possible answers it has.\n"
         "line 2: \"\t3\" (it begins with a tab)" + countRule},
        {"a long count", "Q\r\n" + std::string(70, '0') + "9\r\n", 1,
         "Question 1 on line 1 indicates that it has " + std::string(70, '0') +
             "9 possible answers.  However, questions can only have from 2 to 6 possible answers.\n"
             "line 2: \"" + std::string(60, '0') + "\u2026\"" + countRule},
        {"a picture that is another kind", "Q [Image:png.bmp]\r\n2\r\na\r\nb\r\n", 1,
         "OK: 1 question\nQuestion 1: the picture \"png.bmp\" cannot be shown: the file is not a BMP picture, but a "
         "PNG picture.\n"},
        {"a picture cut short", "Q [Image:cut.gif]\r\n2\r\na\r\nb\r\n", 1,
         "OK: 1 question\nQuestion 1: the picture \"cut.gif\" cannot be shown: the file does not decode as a GIF "
         "picture (it may be damaged or cut short).\n"},
        {"a name without an extension", "Q [Image:flag]\r\n2\r\na\r\nb\r\n", 1,
         "OK: 1 question\nQuestion 1: the picture \"flag\" cannot be shown: no file was found at " + folder.string() +
             "/flag (letters in any case).\n"},
        {"letters in another case", "Q [Image:flag.bmp]\r\n2\r\na\r\nb\r\n", 0, "OK: 1 question\n"},
        {"a long picture name", "Q [Image:sub\\" + longName + "]\r\n2\r\na\r\nb\r\n", 1,
         "OK: 1 question\nQuestion 1: the picture \"sub\\" + longName.substr(0, 56) +
             "\u2026\" cannot be shown: no file was found at " + folder.string() + "/sub/" + longName.substr(0, 56) +
             "\u2026 (letters in any case).\n"},
        {"blanks at the edges", "  Q\r\n2\r\nParis \r\n\tLyon\t\r\n\r\nQ2\r\n2\r\n   \r\nb\r\n", 0,
         "OK: 2 questions\n"
         "Warning: question 1 begins with blanks: \"  Q\"\n"
         "Warning: question 1, answer 1 ends with a blank: \"Paris \"\n"
         "Warning: question 1, answer 2 begins with a tab and ends with a tab: \"\tLyon\t\"\n"
         "Warning: question 2, answer 1 holds only blanks: \"   \"\n"},
        {"the end of a long line", "Q\r\n2\r\n" + std::string(100, 'a') + " \r\nb\r\n", 0,
         "OK: 1 question\nWarning: question 1, answer 1 ends with a blank: \"\u2026" + std::string(59, 'a') + " \"\n"},
    };
    for (const auto& c : cases) {
        const CheckOutcome outcome = check(quiz(c.quiz));
        EXPECT_EQ(outcome.output, c.output) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
    }
}

#if !defined(__SANITIZE_ADDRESS__) // the address sanitizer's own reservations break under a memory limit
namespace {
// Checks `path` with room for its bytes and 256 MiB more; exits with the check's status.
[[noreturn]] void checkWithLittleMemory(const std::string& path, size_t fileBytes)
{
    // For the 1 GiB quiz this gives 1280 MiB, enough for its bytes once but not for a second copy.
    LimitAddressSpaceToRoom(fileBytes + (size_t(256) << 20));
    const CheckOutcome outcome = check(path);
    // The comparison is made in the child, because its exit status is what the death test looks
    // at.
    std::_Exit(outcome.output == "Question 1 on line 1 does not indicate how many possible answers it has.\n" &&
                       outcome.status == 1
                   ? 0
                   : 3);
}
} // namespace

// A quiz at the size cap, one line of zero bytes, is reported as the window reports it, within little
// more memory than its bytes.
TEST_F(QuizCheckFolder, QuizAtTheCapIsReported)
{
    const std::string path = (folder / "nul.zeb").string();
    WriteBytes(path, "");
    // Growing the file fills it with zero bytes without the test holding 1 GiB itself. There is no
    // line end in it, so the checker meets one question line and no answer count.
    fs::resize_file(path, 1u << 30);
    EXPECT_EXIT(checkWithLittleMemory(path, 1u << 30), ::testing::ExitedWithCode(0), "");
}
#endif

// Hostile answers: every line shows a bounded excerpt, a line is not repeated within an answer, a
// missing "]" is told once, and the report stops after 100 problem lines with the count of the rest.
TEST_F(QuizCheckFolder, ReportOfAHostileQuizStaysBounded)
{
    std::string distinct;
    // The question has two answers, so numbers from 3 up refer to none. That gives 200,000
    // different problems.
    for (int n = 3; n < 200003; ++n)
        distinct += "[Sub:" + std::to_string(n) + "]";
    std::string firstHundred;
    // The hundred lines that are shown, for references 3 to 102. The other 200,000 - 100 = 199,900
    // are just counted.
    for (int n = 3; n < 103; ++n)
        firstHundred += "Question 1, answer 1: [Sub:" + std::to_string(n) +
                        "] refers to an answer the question does not have.\n";
    const std::string noAnswer = " refers to an answer the question does not have.\n";
    // Every tag up to the first "]": the longer texts share one excerpt, the last eleven are whole.
    std::string nested = "Question 1, answer 1: " + repeated("[Sub:", 12) + "\u2026" + noAnswer;
    // An excerpt holds 60 bytes. Twelve tags and a "]" make 12 * 5 + 1 = 61, so this and the
    // longer texts are cut to the same line, which is told once. Eleven make 56 and are shown
    // whole, as are the shorter ones.
    for (int k = 11; k >= 1; --k)
        nested += "Question 1, answer 1: " + repeated("[Sub:", k) + "]" + noAnswer;
    const std::string noClose = " has no closing \"]\".\n";
    const struct {
        const char* name;
        std::string answer;
        // In the last case the tag's opening takes 5 bytes and each accented letter 2. After 27
        // letters 59 bytes are used, and another would end at 61, so the cut comes one byte early.
        std::string output;
    } cases[] = {
        {"200,000 tags without a \"]\"", repeated("[Sub:", 200000),
         "Question 1, answer 1: " + repeated("[Sub:", 12) + "\u2026" + noClose},
        {"a later tag without a \"]\"", "[Sub:2] and [Sub:1 and [Sub:2",
         "Question 1, answer 1: [Sub:1 and [Sub:2" + noClose},
        {"one reference 200,000 times", repeated("[Sub:9]", 200000), "Question 1, answer 1: [Sub:9]" + noAnswer},
        {"10,000 nested tags", repeated("[Sub:", 10000) + repeated("]", 10000), nested},
        {"200,000 different references", distinct, firstHundred + "199900 more problems are not shown.\n"},
        {"the cut keeps UTF-8 whole", "[Sub:" + repeated("\u00e9", 40) + "]",
         "Question 1, answer 1: [Sub:" + repeated("\u00e9", 27) + "\u2026" + noAnswer},
    };
    for (const auto& c : cases) {
        // The two answers here are what the expected texts rely on: [Sub:2] exists, [Sub:3] does
        // not.
        const CheckOutcome outcome = check(quiz("Q\r\n2\r\n" + c.answer + "\r\nb\r\n"));
        // Cut before comparing, so that a runaway report cannot flood the failure message.
        EXPECT_EQ(outcome.output.substr(0, 100000), "OK: 1 question\n" + c.output) << c.name;
        EXPECT_EQ(outcome.status, 1) << c.name;
    }
}

// A picture named by every question is decoded once; each of those questions still has its line.
TEST_F(QuizCheckFolder, EachPictureIsDecodedOnce)
{
    std::ofstream(folder / "bad.bmp") << "not a picture the program reads";
    // Created after bad.bmp is written, so the test's own opening of the file is not counted.
    OpenWatch watch(folder);
    ASSERT_TRUE(watch.watching());
    const std::string question = "Look [Image:bad.bmp]\r\n2\r\na\r\nb\r\n";

    const CheckOutcome one = check(quiz(question));
    const std::string badLine = "the picture \"bad.bmp\" cannot be shown: the file is not a BMP picture.\n";
    EXPECT_EQ(one.output, "OK: 1 question\nQuestion 1: " + badLine);
    // One check may open the file more than once, so the number is measured here rather than
    // assumed. The call also clears the queue for the second check.
    const int openedForOne = watch.opened("bad.bmp");
    EXPECT_GE(openedForOne, 1);

    // 150 questions share the picture and one more has a bad reference, 151 problems in all. With
    // 100 lines shown, 51 remain, and the bad reference is among them.
    const CheckOutcome many = check(quiz(repeated(question, 150) + "Q\r\n2\r\n[Sub:7]\r\nb\r\n"));
    // The same number of openings as for one question, though 150 questions name the picture.
    EXPECT_EQ(watch.opened("bad.bmp"), openedForOne);
    std::string expected = "OK: 151 questions\n";
    for (int n = 1; n <= 100; ++n)
        expected += "Question " + std::to_string(n) + ": " + badLine;
    expected += "51 more problems are not shown.\n";
    EXPECT_EQ(many.output, expected);
    EXPECT_EQ(many.status, 1);
}

TEST_F(QuizCheckFolder, CommandLineMistakes)
{
    // A file that cannot be opened gives the message about starting a quiz and status 1, unlike
    // the status 2 of a missing argument.
    const CheckOutcome missing = check((folder / "absent.zeb").string());
    EXPECT_EQ(missing.output,
              "Unable to start quiz.  Please ensure that the quiz is not currently in use by another application.\n");
    EXPECT_EQ(missing.status, 1);

    std::ostringstream out;
    const char* noFile[] = {"marvoke-zeb", "--check"};
    EXPECT_EQ(RunQuizCheckCommand(2, noFile, out), 2);
    EXPECT_NE(out.str().find("usage"), std::string::npos);

    const char* other[] = {"marvoke-zeb", "quiz.zeb"};
    EXPECT_FALSE(IsQuizCheckCommand(2, other));
    // The option counts as a check command even without a file after it, so that
    // RunQuizCheckCommand gets to print its usage text.
    EXPECT_TRUE(IsQuizCheckCommand(2, noFile));
}

TEST_F(QuizCheckFolder, RelativeNamesAreTakenFromTheCurrentFolder)
{
    fs::create_directories(folder / "pictures");
    fs::copy_file(fs::path(ZEB_SOURCE_DIR) / "examples/pictures/flag.bmp", folder / "pictures/flag.bmp");
    // The returned path is not used: the check below has to get the bare name, or the current
    // folder would play no part.
    quiz("Which flag? [Image:pictures\\flag.bmp]\r\n2\r\nItaly\r\nIreland\r\n");
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const CheckOutcome outcome = check("quiz.zeb");
    // The current folder belongs to the whole process, so it is put back before the result is
    // compared and later tests run.
    fs::current_path(before);
    EXPECT_EQ(outcome.output, "OK: 1 question\n") << "the picture named with a backslash decodes";
}

// What CI runs on every change: the sample quiz passes.
TEST(QuizCheck, SampleQuizPasses)
{
    const CheckOutcome outcome = check(ZEB_SOURCE_DIR "/examples/general-knowledge.zeb");
    // Compares the beginning alone, so a failure here means the quiz was not read as 20 questions.
    // If just the next comparison fails, it was read but has problems or warnings.
    EXPECT_EQ(outcome.output.rfind("OK: 20 questions\n", 0), 0u) << "the loader takes it";
    EXPECT_EQ(outcome.output, "OK: 20 questions\n");
    EXPECT_EQ(outcome.status, 0);
}
