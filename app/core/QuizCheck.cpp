#include "app/core/QuizCheck.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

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
    imageData* picture = nullptr;
    LoadImage(path, picture);
    const bool shows = picture && !picture->invalid && picture->width > 0 && picture->height > 0;
    FreeImage(picture);
    return shows;
}

// The references of one answer that the window would leave as written, one report line each.
int reportReferences(const question& q, int32_t questionNumber, int32_t answerNumber, std::ostream& out)
{
    AnswerOrder identity{};
    for (int32_t p = 0; p < kMaxAnswers; ++p)
        identity[size_t(p)] = p + 1;
    std::string shown(q.answers[size_t(answerNumber - 1)]);
    SubstituteAnswer(shown, q, identity);

    size_t tag = shown.find(kSubTag);
    if (tag == std::string::npos)
        return 0;
    const std::string where =
        "Question " + std::to_string(questionNumber) + ", answer " + std::to_string(answerNumber) + ": ";
    if (shown.find(']') < tag) {
        out << where << "a \"]\" before the first [Sub: keeps its references from being replaced.\n";
        return 1;
    }
    // The window stopped at the first tag left; the later ones are judged one by one.
    int problems = 0;
    for (bool first = true; tag != std::string::npos; tag = shown.find(kSubTag, tag + 1), first = false) {
        const size_t close = shown.find(']', tag);
        const size_t numberStart = tag + kSubTag.size();
        const std::string text = close == std::string::npos ? shown.substr(tag) : shown.substr(tag, close - tag + 1);
        if (close == std::string::npos) {
            out << where << text << " has no closing \"]\".\n";
        } else if (first ||
                   !namesAnswer(std::string_view(shown).substr(numberStart, close - numberStart), q.answerCount)) {
            out << where << text << " refers to an answer the question does not have.\n";
        } else {
            continue;
        }
        ++problems;
    }
    return problems;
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
    int problems = 0;
    if (!message.empty()) {
        out << message << '\n';
        ++problems;
    } else {
        out << "OK: " << loaded.questionCount << (loaded.questionCount == 1 ? " question\n" : " questions\n");
    }

    for (size_t i = 0; i < loaded.questions.size(); ++i) {
        const question& q = loaded.questions[i];
        const int32_t number = int32_t(i) + 1;
        const QuestionLineParts parts = SplitQuestionLine(std::string(q.text));
        if (parts.hasTag && !pictureShows(loaded.folder + parts.pictureName)) {
            out << "Question " << number << ": the picture \"" << parts.pictureName << "\" cannot be shown.\n";
            ++problems;
        }
        for (int32_t a = 1; a <= q.answerCount && a <= kMaxAnswers; ++a)
            problems += reportReferences(q, number, a, out);
    }
    FreeImage(loaded.image);
    return problems == 0 ? 0 : 1;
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
