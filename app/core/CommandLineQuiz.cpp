/*
 * Recognises a quiz file by its extension and places a relative first argument under the start
 * folder.
 */
#include "app/core/CommandLineQuiz.h"

#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"
#include "platform/PathPieces.h"

bool IsQuizFileName(std::string_view path) { return EqualsIgnoringAsciiCase(ExtensionOf(path), ".zeb"); }

std::string CommandLineQuizPath(const std::vector<std::string>& parameters, const std::string& startFolder)
{
    if (parameters.empty() || !IsQuizFileName(parameters[0]))
        return {};
    std::string path = parameters[0];
    // A name that passed the extension test is not empty, so front() is valid.
    if (path.front() == '/' || startFolder.empty())
        return path;
    if (path.rfind("./", 0) == 0)
        path.erase(0, 2);
    return WithTrailingSlash(startFolder) + path;
}
