/*
 * Opens the manual from the application folder and leaves any failure message to the callback,
 * which receives the outcome from OpenDocument.
 */
#include "dialogs/UntManual.h"

#include <QFile>
#include <QWidget>

#include "framework/fwkUtilities.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/OpenDocument.h"

void OpenManual(QWidget* mainWindow)
{
    // The name is appended directly, so GetAppFolder has to end in a separator. decodeName reads
    // the bytes in the file system's encoding.
    const QString path = QFile::decodeName(QByteArray::fromStdString(GetAppFolder() + "Manual.pdf"));
    OpenDocument(path, mainWindow, [mainWindow](bool opened) {
        if (opened)
            return;
        // The title is read now: the message names the quiz loaded when it appears.
        ShowMessageBox(mainWindow, mainWindow ? mainWindow->windowTitle() : QString(),
                       "Unable to open \"Manual.pdf\".  The file may not exist or may be in use by another "
                       "application.",
                       MessageIcon::Information, MessageButtons::Ok);
    });
}
