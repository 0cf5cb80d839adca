/*
 * Maps the three cursor shapes onto Qt's override cursor and keeps no state of its own:
 * GetScreenCursor reads the shape back from Qt.
 */
#include "app/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
// Default must not get here, as it would become the hand; SetScreenCursor handles it first.
Qt::CursorShape qtShape(ScreenCursor shape)
{
    return shape == ScreenCursor::HourGlass ? Qt::WaitCursor : Qt::PointingHandCursor;
}
} // namespace

void SetScreenCursor(ScreenCursor shape)
{
    if (shape == ScreenCursor::Default) {
        // Qt keeps override cursors on a stack, so one restore could uncover another; the loop
        // empties it.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    const QCursor* current = QGuiApplication::overrideCursor();
    if (!current)
        QGuiApplication::setOverrideCursor(QCursor(qtShape(shape)));
    else if (current->shape() != qtShape(shape))
        QGuiApplication::changeOverrideCursor(QCursor(qtShape(shape)));
}

ScreenCursor GetScreenCursor()
{
    const QCursor* current = QGuiApplication::overrideCursor();
    if (current && current->shape() == Qt::WaitCursor)
        return ScreenCursor::HourGlass;
    if (current && current->shape() == Qt::PointingHandCursor)
        return ScreenCursor::HandPoint;
    return ScreenCursor::Default;
}
