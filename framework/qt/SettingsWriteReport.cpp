/*
 * Runs the caller's write and turns an IniWriteError into a message box and a false result; any
 * other exception passes on to the caller.
 */
#include "framework/qt/SettingsWriteReport.h"

#include "framework/fwkIni.h"
#include "framework/qt/ProgramTitle.h"
#include "platform/qt/MessageBox.h"

bool WriteSettingsOrReport(QWidget* parent, const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const IniWriteError& error) {
        ShowMessageBox(parent, appTitle, QString::fromStdString(error.what()), MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
}
