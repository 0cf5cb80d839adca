#include "framework/qt/fwkIniLayout.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <string>

#include "framework/fwkIni.h"

namespace {
const char* const kSection = "Layout";
constexpr int32_t kNoPosition = -10000;
constexpr int32_t kNoSize = 0;

std::string keyPrefix(const QWidget* window) { return window->objectName().toStdString() + ' '; }

QRect virtualDesktop()
{
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    return desktop;
}

// Windows never lets a window grow past the virtual desktop; holding to that here also keeps a damaged
// settings file from asking for a window of millions of pixels. Nor is a window made smaller than its
// minimum size, at which nothing in it overlaps; the minimum wins over a smaller desktop.
int boundedSize(int32_t size, int minimumSize, int desktopSize)
{
    const int smallest = std::max(minimumSize, 1);
    return desktopSize > 0 ? std::clamp<int>(size, smallest, std::max(desktopSize, smallest))
                           : std::max<int>(size, smallest);
}
} // namespace

void PlaceOnDesktop(QWidget* window, const SavedPlacement& saved, PlacementCorner corner)
{
    const QRect desktop = virtualDesktop();
    // The frame as far as the window system reports it (nothing before the window is shown); the frame's
    // corner is what is held to the desktop, so that a title bar is never out of reach.
    const QPoint frameOffset = window->geometry().topLeft() - window->frameGeometry().topLeft();
    const QSize frameExtra = window->frameGeometry().size() - window->size();
    const QPoint savedOffset = corner == PlacementCorner::Client ? frameOffset : QPoint();
    long long left = saved.left ? int64_t{*saved.left} - savedOffset.x() : window->x();
    long long top = saved.top ? int64_t{*saved.top} - savedOffset.y() : window->y();

    QSize client = window->size();
    if (saved.width)
        client.setWidth(boundedSize(*saved.width, window->minimumWidth(), desktop.width()));
    if (saved.height)
        client.setHeight(boundedSize(*saved.height, window->minimumHeight(), desktop.height()));
    window->resize(client);

    // The right and bottom tests compare with the desktop's width and height, not its right and bottom
    // edges, as the placement has always been kept.
    const long long outerWidth = window->width() + frameExtra.width();
    const long long outerHeight = window->height() + frameExtra.height();
    if (left + outerWidth > desktop.width())
        left = desktop.width() - outerWidth;
    if (left < desktop.left())
        left = desktop.left();
    if (top + outerHeight > desktop.height())
        top = desktop.height() - outerHeight;
    if (top < desktop.top())
        top = desktop.top();
    if (corner == PlacementCorner::Frame) {
        window->move(int(left), int(top));
        return;
    }
    const QPoint own(int(left + frameOffset.x()), int(top + frameOffset.y()));
    if (own != window->geometry().topLeft())
        window->setGeometry(QRect(own, window->size()));
}

void LoadFormLayout(QWidget* window)
{
    const std::string prefix = keyPrefix(window);
    SavedPlacement saved;
    if (const int32_t x = ReadIniInt(kSection, prefix + "X", kNoPosition); x != kNoPosition)
        saved.left = x;
    if (const int32_t y = ReadIniInt(kSection, prefix + "Y", kNoPosition); y != kNoPosition)
        saved.top = y;
    if (const int32_t width = ReadIniInt(kSection, prefix + "Width", kNoSize); width != kNoSize)
        saved.width = width;
    if (const int32_t height = ReadIniInt(kSection, prefix + "Height", kNoSize); height != kNoSize)
        saved.height = height;
    PlaceOnDesktop(window, saved, PlacementCorner::Frame);

    if (ReadIniBool(kSection, prefix + "Maximized", false))
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void SaveFormLayout(QWidget* window)
{
    if (!window->isVisible())
        return;
    const std::string prefix = keyPrefix(window);
    const Qt::WindowStates state = window->windowState();
    const Qt::WindowStates notNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    const bool maximized = (state & notNormal) == Qt::WindowMaximized;

    // The normal placement of a maximised or minimised window is kept by Qt; its frame lies around it.
    QPoint position = window->pos();
    QSize client = window->size();
    if (state & notNormal) {
        const QRect normal = window->normalGeometry();
        const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
        position = normal.topLeft() - QPoint(frame.left(), frame.top());
        client = normal.size();
        window->setWindowState(state & ~notNormal);
    }

    // One rewrite for the whole placement: each rewrite reads, writes and syncs the whole settings file.
    WriteIniStrings(kSection, {{prefix + "Maximized", maximized ? "Yes" : "No"},
                               {prefix + "X", std::to_string(position.x())},
                               {prefix + "Y", std::to_string(position.y())},
                               {prefix + "Width", std::to_string(client.width())},
                               {prefix + "Height", std::to_string(client.height())}});
}
