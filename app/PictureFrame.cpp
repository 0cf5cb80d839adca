#include "app/PictureFrame.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <vector>

#include "framework/qt/ScreenCursor.h"
#include "app/core/DrawImage.h"
#include "framework/qt/fwkScreenText.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kFrameBorder = 2;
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

QRect PictureFrame::bevelRectIn(const QWidget* widget) const
{
    const QPoint topLeft = widget->mapFrom(widget->window(), bevel->mapTo(bevel->window(), QPoint(0, 0)));
    return QRect(topLeft, bevel->size());
}

QRect PictureFrame::pictureArea() const
{
    const QRect frame = bevelRectIn(surface);
    return QRect(frame.left() + kFrameBorder, frame.top() + kFrameBorder, frame.width() - 2 * kFrameBorder,
                 frame.height() - 2 * kFrameBorder);
}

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
    loadedNames[ScreenText(name)] = name;
    FreeImage(fields.image);
    imageData* first = NewImageFrame(fields.image);
    first->name = fields.imageName;
    first->folder = fields.folder;
    first->frameNumber = 1;
    {
        BusyCursor busy;
        LoadImage(fields.folder + first->name, fields.image);
    }
    DrawImageToWindow();
}

void PictureFrame::LoadLinkedPicture(const QString& shownName)
{
    const auto known = loadedNames.find(shownName);
    LoadPicture(known != loadedNames.end() ? known->second : ScreenTextBytes(shownName));
}

QSize PictureDeviceSize(const QSize& logical, qreal ratio)
{
    // The rounding QWidget::grab and the backing store use for a widget's pixels.
    return logical * ratio;
}

void PictureFrame::paint(QPainter& painter) const
{
    if (bevel->isHidden())
        return;
    const QRect area = pictureArea();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    if (!showsPicture()) {
        painter.fillRect(area, panel->palette().color(panel->backgroundRole()));
        return;
    }
    // Scaled once, straight to the screen's pixels, and copied there pixel for pixel: the painter works in
    // the screen's pixels for this one image, so nothing is stretched afterwards. (Handing Qt an image that
    // carries the ratio instead lets it resample at fractional ratios, which loses an edge row or column.)
    const qreal ratio = painter.device()->devicePixelRatio();
    const QSize device = PictureDeviceSize(area.size(), ratio);
    // Every byte 255: white, and a fourth byte that marks the pixels opaque for Qt's RGB32.
    const int32_t w = device.width(), h = device.height();
    std::vector<uint8_t> buffer(size_t(w) * size_t(h) * 4, 0xFF);
    DrawImage(fields.image.first(), 0, 0, w, h, kWhite, buffer.data(), w, 4);
    const QImage picture(buffer.data(), w, h, qsizetype(w) * 4, QImage::Format_RGB32);
    const QPointF topLeft = painter.worldTransform().map(QPointF(area.topLeft())) * ratio;
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.drawImage(topLeft, picture);
    painter.restore();
}
