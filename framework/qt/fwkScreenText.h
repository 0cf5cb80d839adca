// The windows' side of the screen text rule (framework/fwkText.h): stored bytes to a QString and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

QString ScreenText(std::string_view bytes);
std::string ScreenTextBytes(const QString& text);
