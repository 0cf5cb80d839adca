#include "app/core/QuizCheck.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/core/AnswerSubstitution.h"
#include "app/core/QuestionPresentation.h"
#include "app/core/QuizLoader.h"
#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"
#include "image/fwkImageJPG.h"

namespace {

// A reference the window replaces: its number reads as one and names an answer of the question.
bool namesAnswer(std::string_view number, int32_t answerCount)
{
    int32_t n = 0;
    return ParseSubReference(number, n) && n >= 1 && n <= answerCount;
}

bool pictureShows(const std::string& path)
{
    ImageList picture;
    LoadImage(path, picture);
    return picture && !picture->invalid && picture->width > 0 && picture->height > 0;
}

// A hostile quiz can hold problems by the hundred thousand, and a tag's text can run to the end of a
// megabyte answer: each line shows a bounded excerpt, and only the first lines are written.
constexpr size_t kMaxExcerptBytes = 60;
constexpr uint64_t kMaxProblemLines = 100;

// The problem lines of one check: the first kMaxProblemLines are written, the rest only counted.
class ProblemReport {
public:
    explicit ProblemReport(std::ostream& out) : out_(out) {}

    void add(const std::string& line)
    {
        if (count_++ < kMaxProblemLines)
            out_ << line << '\n';
    }

    // The line that tells how many problems were not shown, when some were not.
    void finish()
    {
        if (count_ > kMaxProblemLines) {
            const uint64_t hidden = count_ - kMaxProblemLines;
            out_ << hidden << (hidden == 1 ? " more problem is not shown.\n" : " more problems are not shown.\n");
        }
    }

    bool empty() const { return count_ == 0; }

private:
    std::ostream& out_;
    uint64_t count_ = 0;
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

// The references of one answer that the window would leave as written. Each distinct line is reported
// once per answer, and a missing "]" once: every later tag lacks it too and lies inside its excerpt.
void reportReferences(const questionLines& q, int32_t questionNumber, int32_t answerNumber, ProblemReport& report)
{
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

} // namespace

bool IsQuizCheckCommand(int argc, const char* const* argv)
{
    return argc >= 2 && std::string_view(argv[1]) == "--check";
}

int CheckQuizFile(const std::string& fileName, std::ostream& out)
{
    quiz loaded;
    bool opened = false;
    const std::string message = LoadQuizRecords(fileName, loaded, opened);
    ProblemReport report(out);
    if (!message.empty())
        report.add(message);
    else
        out << "OK: " << loaded.questionCount << (loaded.questionCount == 1 ? " question\n" : " questions\n");

    // Decoding is the slow part, and a quiz may name one picture in every question.
    std::unordered_map<std::string, bool> pictureVerdicts;
    for (size_t i = 0; i < loaded.questions.size(); ++i) {
        const questionLines q = QuestionLinesOf(loaded, loaded.questions[i]);
        const int32_t number = int32_t(i) + 1;
        const QuestionTagPlace tag = FindQuestionTag(q.text);
        if (tag.found) {
            const std::string pictureName(PictureNameAt(q.text, tag));
            auto [verdict, isNew] = pictureVerdicts.try_emplace(pictureName, false);
            if (isNew)
                verdict->second = pictureShows(loaded.folder + pictureName);
            if (!verdict->second)
                report.add("Question " + std::to_string(number) + ": the picture \"" + pictureName +
                           "\" cannot be shown.");
        }
        for (int32_t a = 1; a <= q.answerCount && a <= kMaxAnswers; ++a)
            reportReferences(q, number, a, report);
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
