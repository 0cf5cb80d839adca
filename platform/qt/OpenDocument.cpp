#include "platform/qt/OpenDocument.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {
DocumentOpener& openerSlot()
{
    static DocumentOpener opener;
    return opener;
}

bool open(const QUrl& url)
{
    if (openerSlot())
        return openerSlot()(url);
    return QDesktopServices::openUrl(url);
}
} // namespace

void SetDocumentOpener(DocumentOpener opener) { openerSlot() = std::move(opener); }

bool OpenDocument(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return false;
    return open(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void OpenWebAddress(const QString& address) { open(QUrl(address)); }
