// Small text helpers of the quiz program: a case-blind search (ASCII letters only) and the check of a
// quiz file's answer-count line.
#pragma once

#include <cstddef>
#include <string_view>

// 1-based position of the first `part` in `whole`, both compared with a-z upper-cased; 0 when absent
// (also when `part` is empty).
size_t PosNoCase(std::string_view part, std::string_view whole);

// True for a non-empty run of digits, optionally after one leading minus sign, whose value fits a signed
// 32-bit integer and is 0 or more ("04", "00000000004" and "-0" pass; "+4", " 4", "-" and "-4" do not).
bool IsCountText(std::string_view text);

// The value of a text that IsCountText accepts.
int CountTextValue(std::string_view text);
