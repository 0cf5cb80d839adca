// Hands a document or a web address to the user's default program: the desktop's stand-in for the
// shell's open action. Tests replace the desktop with SetDocumentOpener, so nothing is launched.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// False when path is not a readable file, or when the desktop's opener (xdg-open) is missing or reports
// that nothing can open the document, such as a PDF with no PDF viewer installed.
bool OpenDocument(const QString& path);

// Opens a web address in the user's browser; a failure is not reported.
void OpenWebAddress(const QString& address);

using DocumentOpener = std::function<bool(const QUrl&)>;
void SetDocumentOpener(DocumentOpener opener); // an empty opener restores the desktop's
