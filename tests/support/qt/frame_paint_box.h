// A plain widget that lets a picture frame paint it, so the frame can be tested without the main window.
#pragma once

#include <QPainter>
#include <QWidget>

#include "app/PictureFrame.h"

class FramePaintBox : public QWidget {
public:
    using QWidget::QWidget;
    PictureFrame* frame = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (frame)
            frame->paint(painter);
    }
};
