#include "app/core/CommandLineQuiz.h"

#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"

namespace {
std::string upperExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return UpperCaseAscii(path.substr(dot));
}
} // namespace

std::string CommandLineQuizPath(const std::vector<std::string>& parameters, const std::string& startFolder)
{
    if (parameters.empty() || upperExtension(parameters[0]) != ".ZEB")
        return {};
    std::string path = parameters[0];
    if (path.front() == '/' || startFolder.empty())
        return path;
    if (path.rfind("./", 0) == 0)
        path.erase(0, 2);
    return (startFolder.back() == '/' ? startFolder : startFolder + '/') + path;
}
