#include "platform/qt/OpenDocument.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
// How long xdg-open has to give up. One that is still running by then has found a viewer and waits for
// it to close (xdg-open does so when no desktop environment of its own is recognised).
constexpr int kOpenerVerdictMs = 3000;

DocumentOpener& openerSlot()
{
    static DocumentOpener opener;
    return opener;
}

// Runs xdg-open on the file and takes its exit status, which says whether a program was found for the
// document's type; the desktop services start it detached and so report success even when none was.
// The path is one argument and no shell is involved, so no character in it can change the command.
bool runDesktopOpener(const QString& absolutePath)
{
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty())
        return false;
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(opener, {absolutePath});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    if (process->waitForFinished(kOpenerVerdictMs)) {
        const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return opened;
    }
    // Left running: deleting the process object would kill the viewer. It goes once the opener ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}
} // namespace

void SetDocumentOpener(DocumentOpener opener) { openerSlot() = std::move(opener); }

bool OpenDocument(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return false;
    if (openerSlot())
        return openerSlot()(QUrl::fromLocalFile(file.absoluteFilePath()));
    return runDesktopOpener(file.absoluteFilePath());
}

void OpenWebAddress(const QString& address)
{
    const QUrl url(address);
    if (openerSlot())
        openerSlot()(url);
    else
        QDesktopServices::openUrl(url);
}
