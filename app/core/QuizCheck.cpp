#include "app/core/QuizCheck.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/core/AnswerSubstitution.h"
#include "app/core/QuestionPresentation.h"
#include "app/core/QuizLoader.h"
#include "framework/fwkDataFile.h"
#include "framework/fwkText.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"
#include "platform/PathPieces.h"

namespace {

// A reference the window replaces: its number reads as one and names an answer of the question.
bool namesAnswer(std::string_view number, int32_t answerCount)
{
    int32_t n = 0;
    return ParseSubReference(number, n) && n >= 1 && n <= answerCount;
}

// What a picture file's first bytes say it is, in the words of a report line; empty when they say nothing
// the checker knows.
std::string kindOfPictureBytes(std::string_view head)
{
    auto startsWith = [&](std::string_view signature, size_t at = 0) {
        return head.size() >= at + signature.size() && head.substr(at, signature.size()) == signature;
    };
    if (startsWith("BM"))
        return "a BMP picture";
    if (startsWith("GIF8"))
        return "a GIF picture";
    if (startsWith("\xFF\xD8\xFF"))
        return "a JPEG picture";
    if (startsWith("\x89PNG"))
        return "a PNG picture";
    if (startsWith("RIFF") && startsWith("ACON", 8))
        return "an animated cursor";
    if (startsWith("RIFF") && startsWith("WEBP", 8))
        return "a WebP picture";
    if (startsWith(std::string_view("\0\0\1\0", 4)))
        return "an icon";
    if (startsWith(std::string_view("\0\0\2\0", 4)))
        return "a cursor";
    if (startsWith("II*") || startsWith(std::string_view("MM\0*", 4)))
        return "a TIFF picture";
    return {};
}

// The kind of picture a decodable extension promises, and whether its first bytes can tell (a TGA file has
// no mark of its own, and a PCX file only one byte).
std::string kindOfExtension(const std::string& upperExtension, bool& marked)
{
    marked = true;
    if (upperExtension == ".BMP")
        return "a BMP picture";
    if (upperExtension == ".GIF")
        return "a GIF picture";
    if (upperExtension == ".JPG")
        return "a JPEG picture";
    if (upperExtension == ".ICO" || upperExtension == ".CUR")
        return upperExtension == ".ICO" ? "an icon" : "a cursor";
    if (upperExtension == ".ANI")
        return "an animated cursor";
    marked = false;
    return upperExtension == ".PCX" ? "a PCX picture" : "a TGA picture";
}

// The first bytes of a data file; false when it cannot be opened.
bool readHead(const std::string& path, std::string& head)
{
    const int32_t handle = OpenDataFile(path);
    if (handle <= 0)
        return false;
    head.resize(16);
    head.resize(size_t(std::max<int32_t>(0, ReadDataFileBytes(handle, head.data(), int32_t(head.size())))));
    CloseDataFile(handle);
    return true;
}

// A hostile quiz can hold problems by the hundred thousand, and a tag's text can run to the end of a
// megabyte answer: each line shows a bounded excerpt, and only the first lines are written.
constexpr size_t kMaxExcerptBytes = 60;
constexpr uint64_t kMaxProblemLines = 100;

// The problem lines of one check: the first kMaxProblemLines are written, the rest only counted.
class ProblemReport {
public:
    explicit ProblemReport(std::ostream& out) : out_(out) {}

    void add(const std::string& line) { write(line, false); }
    // A line about something the window shows, but likely not as the author meant: it leaves the exit
    // status alone.
    void warn(const std::string& line) { write("Warning: " + line, true); }

    // The line that tells how many lines were not shown, when some were not.
    void finish()
    {
        if (lines_ > kMaxProblemLines) {
            const uint64_t hidden = lines_ - kMaxProblemLines;
            const char* what = hiddenWarnings_ == 0 ? (hidden == 1 ? " more problem" : " more problems")
                               : hiddenWarnings_ == hidden ? (hidden == 1 ? " more warning" : " more warnings")
                                                           : " more problems and warnings";
            out_ << hidden << what << (hidden == 1 ? " is not shown.\n" : " are not shown.\n");
        }
    }

    bool empty() const { return problems_ == 0; }

private:
    void write(const std::string& line, bool warning)
    {
        problems_ += warning ? 0 : 1;
        if (lines_++ < kMaxProblemLines)
            out_ << line << '\n';
        else
            hiddenWarnings_ += warning ? 1 : 0;
    }

    std::ostream& out_;
    uint64_t lines_ = 0;
    uint64_t problems_ = 0;
    uint64_t hiddenWarnings_ = 0;
};

// The part of a tag's text a report line shows: at most kMaxExcerptBytes, never splitting a UTF-8 sequence.
std::string_view excerptOf(std::string_view text)
{
    if (text.size() <= kMaxExcerptBytes)
        return text;
    size_t cut = kMaxExcerptBytes;
    for (int back = 0; back < 3 && cut > 1 && (uint8_t(text[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    return text.substr(0, cut);
}

// The excerpt as written in the report: "…" marks a cut.
std::string shownExcerpt(std::string_view text)
{
    const std::string_view part = excerptOf(text);
    return part.size() == text.size() ? std::string(part) : std::string(part) + "\xE2\x80\xA6";
}

// The end of a text as a report line shows it: at most kMaxExcerptBytes, "…" marking a cut.
std::string shownEnding(std::string_view text)
{
    if (text.size() <= kMaxExcerptBytes)
        return std::string(text);
    size_t from = text.size() - kMaxExcerptBytes;
    for (int ahead = 0; ahead < 3 && from < text.size() && (uint8_t(text[from]) & 0xC0) == 0x80; ++ahead)
        ++from;
    return "\xE2\x80\xA6" + std::string(text.substr(from));
}

// "begins with a blank", "ends with tabs", "begins with a tab and ends with a blank": the blanks and tabs
// at the edges of a line, which no one sees in an editor; empty when there are none.
std::string edgeBlanks(std::string_view text)
{
    auto describe = [](std::string_view run) -> std::string {
        if (run.empty())
            return {};
        const bool tabs = run.find('\t') != std::string_view::npos;
        const bool blanks = run.find(' ') != std::string_view::npos;
        if (tabs && blanks)
            return "blanks and tabs";
        if (run.size() == 1)
            return tabs ? "a tab" : "a blank";
        return tabs ? "tabs" : "blanks";
    };
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return text.empty() ? std::string() : "holds only " + describe(text);
    const std::string leading = describe(text.substr(0, first));
    const std::string trailing = describe(text.substr(text.find_last_not_of(" \t") + 1));
    if (!leading.empty() && !trailing.empty())
        return "begins with " + leading + " and ends with " + trailing;
    return leading.empty() ? (trailing.empty() ? std::string() : "ends with " + trailing) : "begins with " + leading;
}

// A line's text as a report shows it: its start, or its end when only the end has blanks to see.
std::string shownLine(std::string_view text)
{
    const bool trailingOnly = !text.empty() && (text.front() != ' ' && text.front() != '\t');
    return "\"" + (trailingOnly ? shownEnding(text) : shownExcerpt(text)) + "\"";
}

// Why the picture `name` of a quiz in `folder` cannot be shown; empty when it can.
std::string pictureProblem(const std::string& folder, std::string_view name)
{
    const std::string path = folder + std::string(name);
    ImageList picture;
    LoadImage(path, picture);
    if (picture && !picture->invalid && picture->width > 0 && picture->height > 0)
        return {};
    std::string head;
    if (!readHead(path, head)) {
        std::string lookedFor = folder + shownExcerpt(name);
        std::replace(lookedFor.begin(), lookedFor.end(), '\\', '/');
        return "no file was found at " + lookedFor + " (letters in any case)";
    }
    const std::string extension(ExtensionOf(name, PathSeparators::slashOrBackslash));
    constexpr const char* kShown = ".bmp, .gif, .jpg, .pcx, .tga, .ico, .cur and .ani";
    if (!HasPictureDecoder(path))
        return extension.empty() ? std::string("its name has no extension (the program shows ") + kShown + ")"
                                 : "the program does not show \"" + shownExcerpt(extension) + "\" pictures (it shows " +
                                       kShown + ")";
    bool marked = false;
    const std::string promised = kindOfExtension(UpperCaseAscii(extension), marked);
    const std::string found = kindOfPictureBytes(head);
    const bool iconFamily = (promised == "an icon" || promised == "a cursor") && (found == "an icon" || found == "a cursor");
    if (marked && found != promised && !iconFamily)
        return "the file is not " + promised + (found.empty() ? std::string() : ", but " + found);
    return "the file does not decode as " + promised + " (it may be damaged or cut short)";
}

// The references of one answer that the window would leave as written. Each distinct line is reported
// once per answer, and a missing "]" once: every later tag lacks it too and lies inside its excerpt.
void reportReferences(const questionLines& q, int32_t questionNumber, int32_t answerNumber, ProblemReport& report)
{
    // Letters never form a "[Sub:", so an answer without one has nothing to report (and is not copied).
    if (q.answers[size_t(answerNumber - 1)].find(kSubTag) == std::string_view::npos)
        return;
    AnswerOrder identity{};
    for (int32_t p = 0; p < kMaxAnswers; ++p)
        identity[size_t(p)] = p + 1;
    std::string shown(q.answers[size_t(answerNumber - 1)]);
    SubstituteAnswer(shown, q, identity);

    size_t tag = shown.find(kSubTag);
    if (tag == std::string::npos)
        return;
    const std::string where =
        "Question " + std::to_string(questionNumber) + ", answer " + std::to_string(answerNumber) + ": ";
    if (shown.find(']') < tag) {
        report.add(where + "a \"]\" before the first [Sub: keeps its references from being replaced.");
        return;
    }
    // The window stopped at the first tag left; the later ones are judged one by one. The tags come in
    // order, so the first "]" at or after a tag is found by searching on from the previous one.
    std::unordered_set<std::string_view> reported;
    size_t close = shown.find(']', tag);
    for (bool first = true; tag != std::string::npos; tag = shown.find(kSubTag, tag + 1), first = false) {
        if (close != std::string::npos && close < tag)
            close = shown.find(']', tag);
        if (close == std::string::npos) {
            report.add(where + shownExcerpt(std::string_view(shown).substr(tag)) + " has no closing \"]\".");
            return;
        }
        const size_t numberStart = tag + kSubTag.size();
        if (!first && namesAnswer(std::string_view(shown).substr(numberStart, close - numberStart), q.answerCount))
            continue;
        // A cut excerpt holds no "]", a whole one ends with it: equal excerpts read alike and only then.
        const std::string_view text = std::string_view(shown).substr(tag, close - tag + 1);
        if (reported.insert(excerptOf(text)).second)
            report.add(where + shownExcerpt(text) + " refers to an answer the question does not have.");
    }
}

// The count line the load stopped at, with its own line number and its text as written.
std::string countLineReport(const CountLineProblem& countLine)
{
    const std::string blanks = edgeBlanks(countLine.text);
    return "line " + std::to_string(countLine.line) + ": \"" + shownExcerpt(countLine.text) + "\"" +
           (blanks.empty() ? std::string() : " (it " + blanks + ")") +
           ": the number of answers must be a number from 2 to 6";
}

void checkQuestions(const quiz& loaded, ProblemReport& report)
{
    // Decoding is the slow part, and a quiz may name one picture in every question.
    std::unordered_map<std::string, std::string> pictureProblems;
    for (size_t i = 0; i < loaded.questions.size(); ++i) {
        const questionLines q = QuestionLinesOf(loaded, loaded.questions[i]);
        const std::string number = std::to_string(i + 1);
        if (const std::string blanks = edgeBlanks(q.text); !blanks.empty())
            report.warn("question " + number + " " + blanks + ": " + shownLine(q.text));
        const QuestionTagPlace tag = FindQuestionTag(q.text);
        if (tag.found) {
            const std::string pictureName(PictureNameAt(q.text, tag));
            auto [problem, isNew] = pictureProblems.try_emplace(pictureName);
            if (isNew)
                problem->second = pictureProblem(loaded.folder, pictureName);
            if (!problem->second.empty())
                report.add("Question " + number + ": the picture \"" + shownExcerpt(pictureName) +
                           "\" cannot be shown: " + problem->second + ".");
        }
        for (int32_t a = 1; a <= q.answerCount && a <= kMaxAnswers; ++a) {
            reportReferences(q, int32_t(i) + 1, a, report);
            const std::string_view answer = q.answers[size_t(a - 1)];
            if (const std::string blanks = edgeBlanks(answer); !blanks.empty())
                report.warn("question " + number + ", answer " + std::to_string(a) + " " + blanks + ": " +
                            shownLine(answer));
        }
    }
}

} // namespace

bool IsQuizCheckCommand(int argc, const char* const* argv)
{
    return argc >= 2 && std::string_view(argv[1]) == "--check";
}

int CheckQuizFile(const std::string& fileName, std::ostream& out)
{
    quiz loaded;
    bool opened = false;
    CountLineProblem countLine;
    const std::string message = LoadQuizRecords(fileName, loaded, opened, &countLine);
    ProblemReport report(out);
    if (!message.empty())
        report.add(message);
    else
        out << "OK: " << loaded.questionCount << (loaded.questionCount == 1 ? " question\n" : " questions\n");
    if (countLine.line > 0)
        report.add(countLineReport(countLine));
    try {
        checkQuestions(loaded, report);
    } catch (const std::bad_alloc&) {
        report.add("There is not enough memory to check the rest of the quiz.");
    }
    FreeImage(loaded.image);
    report.finish();
    return report.empty() ? 0 : 1;
}

int RunQuizCheckCommand(int argc, const char* const* argv, std::ostream& out)
{
    if (argc != 3) {
        out << "usage: marvoke-zeb --check QUIZ.zeb\n";
        return 2;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(argv[2], error);
    StartDataFile();
    StartImageJPG();
    StartImageGIF();
    StartImage();
    const int status = CheckQuizFile(error ? std::string(argv[2]) : path.string(), out);
    StopImage();
    StopImageGIF();
    StopImageJPG();
    StopDataFile();
    return status;
}
