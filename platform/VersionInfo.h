// Look-up of the program's compiled-in version record ("CompanyName", "ProductName", ...). Tests may put a
// record of their own in its place to see how the folders behave with other names.
#pragma once

#include <string>
#include <utility>
#include <vector>

using VersionRecordEntries = std::vector<std::pair<std::string, std::string>>;

// The value called name, or an empty text when the record has no such value.
std::string LookUpVersionValue(const std::string& name);

// The version as users see it ("1.1"): the about box, --version and the package all show this one.
std::string ProgramVersion();

void ReplaceVersionRecord(VersionRecordEntries record);
void RestoreVersionRecord();
