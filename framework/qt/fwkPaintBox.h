// A plain drawing surface for any window: it paints nothing itself and hands its paint requests, mouse
// movement (with or without a button held), mouse releases and size changes to the window that owns it.
#pragma once

#include <QWidget>

class QPainter;

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

signals:
    // The painter draws on the box, clipped to the region being repainted.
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
