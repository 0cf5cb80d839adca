/*
 * Turns a widget's paint, mouse and resize events into signals, so an owner can draw and react
 * without subclassing.
 */
#include "framework/qt/fwkPaintBox.h"

#include <QMouseEvent>
#include <QPainter>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true); // owners react to the mouse passing over, not only to drags
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The painter lives only until this handler returns, so slots must draw during the emit,
    // through a direct connection.
    emit paint(painter);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseMoved(at.x(), at.y());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseReleased(event->button(), at.x(), at.y());
}

void TPaintBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}
