/*
 * Finds text regardless of ASCII case, trying start positions from the left, and reads count lines
 * through ParseCountText.
 */
#include "app/core/UntUtils.h"

#include <cstdint>
#include <cstring>

#include "framework/fwkText.h"

namespace {
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The caller must ensure that at + part.size() stays within whole; no bound is tested here.
bool matchesAt(std::string_view part, std::string_view whole, size_t at)
{
    for (size_t k = 0; k < part.size(); ++k)
        if (UpperAscii(whole[at + k]) != UpperAscii(part[k]))
            return false;
    return true;
}

} // namespace

size_t PosNoCase(std::string_view part, std::string_view whole)
{
    if (part.empty() || part.size() > whole.size())
        return 0;
    // The size test above keeps this subtraction from wrapping.
    const size_t lastStart = whole.size() - part.size();
    // memchr matches one exact byte, so it cannot look for a letter that may stand in either case.
    if (!isLetter(part[0])) {
        // The usual searches ("[Image:", "]") start with a non-letter: let memchr skip ahead.
        size_t at = 0;
        while (at <= lastStart) {
            // The length covers only the starts from at to lastStart, so a hit leaves room for all
            // of part.
            const void* hit = std::memchr(whole.data() + at, part[0], lastStart - at + 1);
            if (!hit)
                return 0;
            at = size_t(static_cast<const char*>(hit) - whole.data());
            if (matchesAt(part, whole, at))
                return at + 1;
            ++at;
        }
        return 0;
    }
    for (size_t at = 0; at <= lastStart; ++at)
        if (matchesAt(part, whole, at))
            return at + 1;
    return 0;
}

bool IsCountText(std::string_view text)
{
    int32_t value = 0;
    return ParseCountText(text, value);
}

int CountTextValue(std::string_view text)
{
    int32_t value = 0;
    ParseCountText(text, value);
    return value;
}
