/*
 * Answers look-ups from a replacement record while one is set, otherwise from the compiled-in one;
 * ProgramVersion reads its constant directly and ignores a replacement.
 */
#include "platform/VersionInfo.h"

#include <optional>

#include "VersionRecord.h"

namespace {
std::optional<VersionRecordEntries> replacement;
}

std::string LookUpVersionValue(const std::string& name)
{
    // A name the replacement lacks gives an empty text, without falling back to kRecord.
    if (replacement) {
        for (const auto& [entryName, value] : *replacement)
            if (entryName == name)
                return value;
        return {};
    }
    for (const auto& entry : zeb_version::kRecord)
        if (name == entry.name)
            return entry.value;
    return {};
}

std::string ProgramVersion() { return zeb_version::kProgramVersion; }

void ReplaceVersionRecord(VersionRecordEntries record) { replacement = std::move(record); }

void RestoreVersionRecord() { replacement.reset(); }
