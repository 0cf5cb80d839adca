// One answer panel (A to F): a raised panel with a left-aligned caption that looks pressed while a mouse
// button is down on it, and reports the press and the release (with the release point in its own
// coordinates) to the main window, which judges the answer by the panel's tag.
#pragma once

#include <QLabel>

class TAnswerPanel : public QLabel {
    Q_OBJECT
public:
    explicit TAnswerPanel(QWidget* parent = nullptr);

    int tag = 0; // 1 when the panel shows the correct answer

    void SetLowered(bool lowered);
    bool IsLowered() const;

signals:
    void mouseDown(TAnswerPanel* panel);
    void mouseUp(TAnswerPanel* panel, Qt::MouseButton button, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
