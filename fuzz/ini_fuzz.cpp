// Hostile settings files: reading must not crash, a value written into any file must read back while
// the lines around it stay, and several keys written at once give what writing them one by one gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/fwkIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const char* const sections[] = {"Size", "layout", "A"};
    const char* const keys[] = {"Left", "performanceForm X", "k"};
    for (const char* section : sections)
        for (const char* key : keys)
            (void)IniText::FindValue(content, section, key);

    const std::string written = IniText::SetValue(content, "Layout", "performanceForm X", " -20\r\n[Size]");
    if (IniText::FindValue(written, "LAYOUT", "performanceform x") != "-20  [Size]")
        std::abort();
    if (IniText::SetValue(written, "Layout", "performanceForm X", " -20\r\n[Size]") != written)
        std::abort();

    const IniValues values = {{"performanceForm Maximized", "No"}, {"performanceForm X", "5"}, {"Left", "\r1"}};
    std::string oneByOne(content);
    for (const auto& [key, value] : values)
        oneByOne = IniText::SetValue(oneByOne, "Layout", key, value);
    if (IniText::SetValues(content, "Layout", values) != oneByOne)
        std::abort();
    return 0;
}
