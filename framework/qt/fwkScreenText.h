// The windows' side of the screen text rule (framework/fwkText.h): stored bytes to a QString and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "framework/fwkText.h"

QString ScreenText(std::string_view bytes);
// At most `byteLimit` of the bytes, as ScreenTextFromBytes cuts them.
QString ScreenText(std::string_view bytes, ByteReading reading, size_t byteLimit);
std::string ScreenTextBytes(const QString& text);
