// The question picture frame of the main window: the square area inside the bevel where the current
// picture is drawn scaled on white, or the invalid-picture message with the picture's name. The window owns
// the widgets and the picture fields; this class only draws into them and loads pictures into the fields.
// Painting happens in the surface's paint handler, which calls paint(); the scaled buffer is made afresh
// for every paint and not kept, at the size of the area in the pixels of the screen being painted, so a
// window moved to a screen of another scale draws the picture anew at that screen's pixels.
#pragma once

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
};
