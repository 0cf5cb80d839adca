// The one place where a refused settings write (IniWriteError) becomes the program's general error box:
// its caption the program's title, an error icon, OK and the error's text. Every window and timer that
// writes settings goes through it, so a read-only or misplaced settings.ini never ends the program.
#pragma once

#include <functional>

class QWidget;

// Runs write. When it throws IniWriteError, the box is shown over parent and the caller goes on; the
// rest of write is not done. True when write went through.
bool WriteSettingsOrReport(QWidget* parent, const std::function<void()>& write);
