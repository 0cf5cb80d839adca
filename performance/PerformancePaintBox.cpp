/*
 * Turns the widget events of a drawing surface into signals, with mouse positions rounded to whole
 * pixels.
 */
#include "performance/PerformancePaintBox.h"

#include <QMouseEvent>
#include <QPainter>

TPerformancePaintBox::TPerformancePaintBox(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true); // the cursor changes over dots without a button held
    // Qt no longer clears the background first, so the handler of paint has to cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPerformancePaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The painter lasts only for this call, so handlers must draw directly within the signal.
    emit paint(painter);
}

void TPerformancePaintBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseMoved(at.x(), at.y());
}

void TPerformancePaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseReleased(event->button(), at.x(), at.y());
}

void TPerformancePaintBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}
