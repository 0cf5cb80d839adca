#include "app/core/AnswerSubstitution.h"

#include <algorithm>

bool ParseSubReference(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t(INT32_MAX) + 1)
            return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX)
        return false;
    value = int32_t(signedValue);
    return true;
}

// The reference rules search the whole changed text again after every replacement. Since a panel letter
// (A-F) can never be part of "[Sub:", and everything before a replaced tag holds neither "[Sub:" nor "]",
// one left-to-right pass gives the same result.
void SubstituteAnswer(std::string& answer, const questionLines& q, const AnswerOrder& answerOrder)
{
    if (answer.find(kSubTag) == std::string::npos)
        return;
    answer = SubstitutedAnswerStart(answer, q, answerOrder, std::string::npos);
}

std::string SubstitutedAnswerStart(std::string_view answer, const questionLines& q, const AnswerOrder& answerOrder,
                                   size_t maxBytes)
{
    std::string result;
    auto append = [&](std::string_view piece) {
        result.append(piece.substr(0, maxBytes - result.size()));
        return result.size() < maxBytes;
    };
    size_t rest = 0;
    for (;;) {
        const size_t p = answer.find(kSubTag, rest);
        const size_t c = answer.find(']', rest);
        if (p == std::string_view::npos || c == std::string_view::npos || c < p)
            break;
        int32_t n = 0;
        if (!ParseSubReference(answer.substr(p + kSubTag.size(), c - p - kSubTag.size()), n))
            break;
        int32_t position = -1;
        for (int32_t i = 0; i < q.answerCount && i < kMaxAnswers; ++i) {
            if (answerOrder[size_t(i)] == n) {
                position = i;
                break;
            }
        }
        if (position < 0)
            break;
        if (!append(answer.substr(rest, p - rest)) || !append(std::string_view("ABCDEF").substr(size_t(position), 1)))
            return result;
        rest = c + 1;
    }
    append(answer.substr(rest));
    return result;
}

// Removing a tag joins the text on its two sides, and a new "[Sub:" can form across that seam
// ("[Su[Sub:1]b:2]"). `kept` holds the surviving text before the scan point; only its last four
// characters can start such a tag, and it never holds a "]".
void SubstituteAnswerVerbose(std::string& answer, const questionLines& q, const AnswerOrder&)
{
    if (answer.find(kSubTag) == std::string::npos)
        return;
    const std::string_view text(answer);
    std::string kept;
    std::string result;
    size_t rest = 0;
    for (;;) {
        const size_t c = text.find(']', rest);
        if (c == std::string_view::npos)
            break;
        size_t fromKept = 0; // characters of the tag that come from the end of `kept`
        for (size_t k = std::min<size_t>(4, kept.size()); k >= 1; --k) {
            if (std::string_view(kept).substr(kept.size() - k) == kSubTag.substr(0, k) &&
                text.substr(rest, kSubTag.size() - k) == kSubTag.substr(k)) {
                fromKept = k;
                break;
            }
        }
        size_t p = rest; // where the tag starts in `text` (or where it continues, when it began in `kept`)
        if (fromKept == 0) {
            p = text.find(kSubTag, rest);
            if (p == std::string_view::npos || c < p)
                break;
        }
        const size_t numberStart = fromKept ? rest + (kSubTag.size() - fromKept) : p + kSubTag.size();
        int32_t n = 0;
        if (!ParseSubReference(text.substr(numberStart, c - numberStart), n))
            return; // left as written
        if (n < 1 || n > q.answerCount || n > kMaxAnswers)
            break;
        const std::string_view referenced = q.answers[size_t(n - 1)];
        if (result.size() + referenced.size() + 6 > kMaxVerboseAnswerBytes)
            break;
        if (!result.empty())
            result += "\rAND";
        result += '\r';
        result += referenced;
        if (fromKept)
            kept.resize(kept.size() - fromKept);
        else
            kept.append(text.substr(rest, p - rest));
        rest = c + 1;
    }
    answer = std::move(result);
}
