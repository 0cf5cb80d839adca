// The question picture frame of the main window: the square area inside the bevel where the current
// picture is drawn scaled on white, or the invalid-picture message with the picture's name. The window owns
// the widgets and the picture fields; this class only draws into them and loads pictures into the fields.
// Painting happens in the surface's paint handler, which calls paint(); the picture is scaled afresh for
// every paint, at the size of the area in the pixels of the screen being painted, so a window moved to a
// screen of another scale draws the picture anew at that screen's pixels.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <map>
#include <string>

#include "image/fwkImage.h"

class QFrame;
class QLabel;
class QPainter;
class QWidget;

// The window's picture fields (kept in its quiz record).
struct PictureFields {
    std::string& imageName; // as written in the tag; empty while no picture is shown
    ImageList& image;       // the decoded list, emptied here when a picture replaces it
    const std::string& folder;
};

// The area's size in the screen's pixels at this device pixel ratio: what the picture is scaled to.
QSize PictureDeviceSize(const QSize& logical, qreal ratio);

// The picture scaled once, straight to the screen's pixels, and copied there pixel for pixel, a band of
// rows at a time through a small buffer that stays in the cache, so drawing at a higher ratio costs no more
// per pixel than at 1. The band buffer is kept between paints; its fourth bytes, set opaque when it is made,
// stay so.
class DevicePicture {
public:
    // Paints the picture fitted on white into `area` (in the painter's logical coordinates).
    void paint(QPainter& painter, const QRect& area, const imageData* picture);

private:
    QImage band;
};

inline constexpr const char* kInvalidPictureText = "The following image is invalid or could not be found: ";

class PictureFrame {
public:
    // surface: the paint box behind the frame; bevel: the frame; panel: gives the colour of an empty area.
    PictureFrame(QWidget* surface, QFrame* bevel, QLabel* invalidLabel, QWidget* panel, PictureFields fields);

    void ClearImageArea();
    void DrawImageToWindow();
    // The picture load steps: name as written in the tag, in the quiz's bytes.
    void LoadPicture(const std::string& name);
    // A picture link clicked in the transcript; name as shown there.
    void LoadLinkedPicture(const QString& shownName);

    // Draws the area for the surface's paint handler (pbImagePaint).
    void paint(QPainter& painter) const;
    // The area inside the frame, in the surface's coordinates.
    QRect pictureArea() const;

private:
    QRect bevelRectIn(const QWidget* widget) const;
    bool showsPicture() const;

    QWidget* surface;
    QFrame* bevel;
    QLabel* invalidLabel;
    QWidget* panel;
    PictureFields fields;
    // Names loaded for tags, by the text they show in the transcript, so a click finds the same file even
    // where two byte strings look alike.
    std::map<QString, std::string> loadedNames;
    mutable DevicePicture devicePicture;
};
