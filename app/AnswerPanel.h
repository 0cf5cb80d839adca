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

    // The caption is shown whole where the panel has room for it: wrapped over as many lines as its
    // height holds, the last line cut short with "…" when even those are too few. text() is what shows.
    void SetCaption(const QString& caption);
    const QString& Caption() const { return caption; }

signals:
    void mouseDown(TAnswerPanel* panel);
    void mouseUp(TAnswerPanel* panel, Qt::MouseButton button, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitCaption();
    QRect CaptionRect() const;

    QString caption;
};

// `text` broken into lines no wider than `box` for `font`, as many as fit its height (at least one), joined
// with "\n"; the last line ends in "…" when the text does not fit.
QString FitTextToBox(const QString& text, const QFont& font, const QSize& box);
