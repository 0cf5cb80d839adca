#include "framework/qt/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <algorithm>

namespace {
// Each wait has its own hourglass entry on the application's override stack. The hand has at most one
// entry, and only ever under the hourglasses: it is pushed or popped only while no wait is running.
int waits = 0;
bool handWanted = false;
bool handShown = false;

void showHandIfWanted()
{
    if (handWanted && !handShown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    else if (!handWanted && handShown)
        QGuiApplication::restoreOverrideCursor();
    handShown = handWanted;
}
} // namespace

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++waits;
}

BusyCursor::~BusyCursor() { Restore(); }

void BusyCursor::Restore()
{
    if (!active)
        return;
    active = false;
    // Every wait pushed the same shape, so waits that end out of order still leave the right one.
    QGuiApplication::restoreOverrideCursor();
    if (--waits == 0)
        showHandIfWanted();
}

void SetHandCursor(bool overLink)
{
    handWanted = overLink;
    if (waits == 0)
        showHandIfWanted();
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

QCursor CursorForRatio(const QImage& shape, QPoint hotSpot, qreal ratio)
{
    ratio = std::max<qreal>(ratio, 1.0);
    QImage scaled = shape.scaled(shape.size() * ratio);
    scaled.setDevicePixelRatio(ratio);
    // The hot spot is given in the cursor's logical pixels, which stay those of the picture.
    return QCursor(QPixmap::fromImage(scaled), hotSpot.x(), hotSpot.y());
}
