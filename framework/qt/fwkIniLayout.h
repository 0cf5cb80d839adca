// Saves and restores a window's placement in the settings section "Layout", keyed by the window's
// object name ("performanceForm X", ...). The desktop is the union of all screens. SaveFormLayout passes
// on the settings store's IniWriteError.
#pragma once

#include <cstdint>
#include <optional>

class QWidget;

// A placement read from the settings; each value is there only when the settings hold it.
struct SavedPlacement {
    std::optional<int32_t> left;
    std::optional<int32_t> top;
    std::optional<int32_t> width;
    std::optional<int32_t> height;
};

// Which corner the saved left and top name: the frame's (QWidget::move), or that of the window's own area
// inside the frame (QWidget::setGeometry).
enum class PlacementCorner { Frame, Client };

// Gives the window the saved placement held to the desktop, so that a placement saved on a larger desktop
// or a damaged settings file cannot leave it out of reach: each side of the size is kept between the
// window's minimum (at least 1) and the desktop's, then the window is moved until its frame lies on the
// desktop. Values not saved keep the window's own.
void PlaceOnDesktop(QWidget* window, const SavedPlacement& saved, PlacementCorner corner);

void LoadFormLayout(QWidget* window);
void SaveFormLayout(QWidget* window);
