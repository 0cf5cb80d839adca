#include "dialogs/UntManual.h"

#include <QFile>
#include <QWidget>

#include "framework/fwkUtilities.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/OpenDocument.h"

void OpenManual(QWidget* mainWindow)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(GetAppFolder() + "Manual.pdf"));
    if (OpenDocument(path))
        return;
    ShowMessageBox(mainWindow, mainWindow ? mainWindow->windowTitle() : QString(),
                   "Unable to open \"Manual.pdf\".  The file may not exist or may be in use by another application.",
                   MessageIcon::Information, MessageButtons::Ok);
}
