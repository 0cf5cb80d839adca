// Hands a document or a web address to the user's default program: the desktop's stand-in for the
// shell's open action. Tests replace the desktop with SetDocumentOpener, so nothing is launched.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QObject;

// Tells whether the document was opened. False when it is not a readable file, or when the desktop's
// opener (xdg-open) is missing or reports that nothing can open the document, such as a PDF with no PDF
// viewer installed.
using DocumentVerdict = std::function<void(bool opened)>;

// Opens path and hands the verdict to verdict exactly once, unless context is destroyed first. The
// window keeps running meanwhile: the verdict comes at once when the file or the opener is missing, else
// when the opener ends, or after at most 3 seconds of it running (it has then found a viewer).
void OpenDocument(const QString& path, QObject* context, DocumentVerdict verdict);

// Opens a web address in the user's browser; a failure is not reported.
void OpenWebAddress(const QString& address);

// Takes the place of the desktop: answers at once whether the url was opened.
using DocumentOpener = std::function<bool(const QUrl&)>;
void SetDocumentOpener(DocumentOpener opener); // an empty opener restores the desktop's
