// The application-wide cursor: the hourglass while the program is busy and the pointing hand while the
// mouse is over a picture link. Waits stack: each one, when it ends, leaves what was there before it, so
// a nested wait does not end an outer one early. The hourglass stays over the hand until the last wait
// ends; then the hand shows if the mouse was last reported over a link, whatever happened in between.
#pragma once

#include <QCursor>
#include <QPoint>

class QImage;

enum class ScreenCursor { Default, HourGlass, HandPoint };

// The hourglass for as long as the object lives.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Ends this wait before the scope does, before a message box for one; later calls do nothing.
    void Restore();

private:
    bool active = true;
};

// Whether the mouse is over a picture link.
void SetHandCursor(bool overLink);

// The shape the application cursor shows now.
ScreenCursor GetScreenCursor();

// A cursor drawn from a picture made for a screen of ratio 1 (hot spot in its pixels), at the size it has
// there on a screen of this device pixel ratio: each pixel becomes a block of ratio x ratio screen pixels,
// edges kept hard as a monochrome cursor's are, and the hot spot stays on the same pixel of the shape.
QCursor CursorForRatio(const QImage& shape, QPoint hotSpot, qreal ratio);
