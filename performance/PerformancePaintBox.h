// A plain drawing surface for the performance graph: it paints nothing itself and forwards its paint
// requests, mouse movement, mouse releases and size changes to the window that owns it.
#pragma once

#include <QWidget>

class QPainter;

class TPerformancePaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPerformancePaintBox(QWidget* parent = nullptr);

signals:
    void paint(QPainter& painter);
    void mouseMoved(int x, int y);
    void mouseReleased(Qt::MouseButton button, int x, int y);
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
