/*
 * Loads a named picture into the window's fields and shows it inside the bevel, or covers that
 * area with a label when the picture is unusable. LoadPicture fills the fields and calls
 * DrawImageToWindow, which places the label or schedules a repaint of the surface. The drawing
 * comes later, when paint() reads the same fields again, so they have to outlive this object and
 * stay consistent between the two.
 */
#include "app/PictureFrame.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "framework/qt/ScreenCursor.h"
#include "app/core/DrawImage.h"
#include "framework/qt/fwkScreenText.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kFrameBorder = 2;
// About 128 KB of pixels a band: small enough to stay in the second-level cache until Qt has copied it.
constexpr int kBandPixels = 32 * 1024;
} // namespace

PictureFrame::PictureFrame(QWidget* surface, QFrame* bevel, QLabel* invalidLabel, QWidget* panel,
                           PictureFields fields)
    : surface(surface), bevel(bevel), invalidLabel(invalidLabel), panel(panel), fields(fields)
{
    invalidLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    invalidLabel->setWordWrap(true);
    invalidLabel->setAutoFillBackground(true);
    invalidLabel->hide();
}

// Goes through window coordinates because mapTo and mapFrom want an ancestor, and neither the
// bevel nor the widget need be one of the other. Both have to sit in the same window.
QRect PictureFrame::bevelRectIn(const QWidget* widget) const
{
    const QPoint topLeft = widget->mapFrom(widget->window(), bevel->mapTo(bevel->window(), QPoint(0, 0)));
    return QRect(topLeft, bevel->size());
}

// A 204 by 204 bevel at (10, 10) on the surface gives a 200 by 200 area at (12, 12).
QRect PictureFrame::pictureArea() const
{
    const QRect frame = bevelRectIn(surface);
    return QRect(frame.left() + kFrameBorder, frame.top() + kFrameBorder, frame.width() - 2 * kFrameBorder,
                 frame.height() - 2 * kFrameBorder);
}

// Decides in paint() between the picture and the panel's colour. An empty name is enough to say
// no, which is why ClearImageArea can leave the decoded list as it is.
bool PictureFrame::showsPicture() const
{
    const imageData* first = fields.image.first();
    return first && !fields.imageName.empty() && !first->invalid && first->width > 0 && first->height > 0;
}

void PictureFrame::ClearImageArea()
{
    fields.imageName.clear();
    invalidLabel->hide();
    surface->update();
}

void PictureFrame::DrawImageToWindow()
{
    if (!fields.image || fields.imageName.empty())
        return;
    const imageData* first = fields.image.first();
    if (first->invalid || first->width <= 0 || first->height <= 0) {
        // A child's geometry is in its parent's coordinates, so the bevel is mapped into the
        // label's parent and not into the surface.
        const QRect frame = bevelRectIn(invalidLabel->parentWidget());
        invalidLabel->setText(QString::fromLatin1(kInvalidPictureText) + ScreenText(first->name));
        invalidLabel->setGeometry(frame.left() + kFrameBorder, frame.top() + kFrameBorder,
                                  frame.width() - 2 * kFrameBorder, frame.height() - 2 * kFrameBorder);
        invalidLabel->show();
        invalidLabel->raise();
        return;
    }
    invalidLabel->hide();
    surface->update();
}

void PictureFrame::LoadPicture(const std::string& name)
{
    fields.imageName = name;
    // A later name with the same shown text replaces the earlier one, so a click loads the one
    // loaded last.
    loadedNames[ScreenText(name)] = name;
    FreeImage(fields.image);
    imageData* first = NewImageFrame(fields.image);
    first->name = fields.imageName;
    first->folder = fields.folder;
    first->frameNumber = 1;
    {
        // The inner block ends the life of busy as soon as loading is over, before the result is
        // shown.
        BusyCursor busy;
        LoadImage(fields.folder + first->name, fields.image);
    }
    DrawImageToWindow();
}

void PictureFrame::LoadLinkedPicture(const QString& shownName)
{
    const auto known = loadedNames.find(shownName);
    // A name that was not loaded before is turned back into bytes from its shown text.
    LoadPicture(known != loadedNames.end() ? known->second : ScreenTextBytes(shownName));
}

// Each side is rounded to the nearest whole pixel: 201 by 201 at a ratio of 1.5 becomes 302 by
// 302.
QSize PictureDeviceSize(const QSize& logical, qreal ratio)
{
    // The rounding QWidget::grab and the backing store use for a widget's pixels.
    return logical * ratio;
}

void DevicePicture::paint(QPainter& painter, const QRect& area, const imageData* picture)
{
    // The painter works in the screen's pixels for this one image, so nothing is stretched afterwards.
    // (Handing Qt an image that carries the ratio instead lets it resample at fractional ratios, which
    // loses an edge row or column.)
    const qreal ratio = painter.device()->devicePixelRatio();
    const QSize device = PictureDeviceSize(area.size(), ratio);
    // At a device width of 302 this gives 32768 / 302 = 108 rows, so a height of 302 is drawn in
    // bands of 108, 108 and 86 rows.
    const int rowsPerBand = std::max(1, kBandPixels / std::max(1, device.width()));
    if (band.width() != device.width() || band.height() != rowsPerBand) {
        band = QImage(device.width(), rowsPerBand, QImage::Format_RGB32);
        band.fill(Qt::white);
    }
    // QImage is null when a side is zero or memory runs out, and then there are no bits to draw
    // into.
    if (band.isNull())
        return;
    const FittedPicture fitted(picture, device.width(), device.height());
    // Has to be worked out before the world transform is replaced below, because the new one only
    // cancels the ratio and drops any offset the painter had.
    const QPointF topLeft = painter.worldTransform().map(QPointF(area.topLeft())) * ratio;
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    for (int y = 0; y < device.height(); y += rowsPerBand) {
        const int rows = std::min(rowsPerBand, device.height() - y);
        // Only the first three bytes of each pixel are written: the fourth stays opaque, as RGB32 wants.
        fitted.drawRows(y, rows, kWhite, band.bits(), int32_t(band.bytesPerLine() / 4), 4);
        // The source rectangle takes just the rows drawn in this pass; in a shorter last band the
        // rows below still hold the band before.
        painter.drawImage(topLeft + QPointF(0, y), band, QRectF(0, 0, device.width(), rows));
    }
    painter.restore();
}

void PictureFrame::paint(QPainter& painter) const
{
    // isHidden tells whether the bevel itself was hidden; it stays false when merely a parent is
    // not on screen.
    if (bevel->isHidden())
        return;
    const QRect area = pictureArea();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    if (!showsPicture()) {
        painter.fillRect(area, panel->palette().color(panel->backgroundRole()));
        return;
    }
    devicePicture.paint(painter, area, fields.image.first());
}
