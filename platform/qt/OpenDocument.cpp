#include "platform/qt/OpenDocument.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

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
// Nothing here waits: the verdict arrives through the event loop, so the window goes on drawing and
// taking keys while the opener decides.
void runDesktopOpener(const QString& absolutePath, QObject* context, DocumentVerdict verdict)
{
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty()) {
        verdict(false);
        return;
    }
    // The process object has no parent and outlives the verdict: deleting it would kill a viewer that
    // the opener still waits for. It goes once the opener ends.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto* deadline = new QTimer(process);
    deadline->setSingleShot(true);

    // The first of the opener's end and the deadline decides; a window closed meanwhile hears nothing.
    const QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    auto decided = std::make_shared<bool>(false);
    auto decide = [decided, deadline, guard, guarded, verdict = std::move(verdict)](bool opened) {
        if (*decided)
            return;
        *decided = true;
        deadline->stop();
        if (!guarded || guard)
            verdict(opened);
    };
    QObject::connect(deadline, &QTimer::timeout, process, [decide] { decide(true); });
    QObject::connect(process, &QProcess::finished, process,
                     [process, decide](int exitCode, QProcess::ExitStatus status) {
                         decide(status == QProcess::NormalExit && exitCode == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, decide](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        decide(false);
        process->deleteLater();
    });
    deadline->start(kOpenerVerdictMs);
    process->start(opener, {absolutePath});
}
} // namespace

void SetDocumentOpener(DocumentOpener opener) { openerSlot() = std::move(opener); }

void OpenDocument(const QString& path, QObject* context, DocumentVerdict verdict)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        verdict(false);
        return;
    }
    if (openerSlot()) {
        verdict(openerSlot()(QUrl::fromLocalFile(file.absoluteFilePath())));
        return;
    }
    runDesktopOpener(file.absoluteFilePath(), context, std::move(verdict));
}

void OpenWebAddress(const QString& address)
{
    const QUrl url(address);
    if (openerSlot())
        openerSlot()(url);
    else
        QDesktopServices::openUrl(url);
}
