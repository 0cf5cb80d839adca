// A container whose children keep fixed distances to the edges they are anchored to, as designed for a
// panel of a given size: anchored left and right a child stretches, anchored right only it moves.
#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

enum AnchorEdge { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

class TPerformanceAnchorPanel : public QWidget {
public:
    TPerformanceAnchorPanel(QSize designedSize, QWidget* parent = nullptr);

    // Places a child (created with this panel as parent) at its designed rectangle.
    void place(QWidget* child, QRect designed, int anchors);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        QWidget* child;
        QRect designed;
        int anchors;
    };
    void apply(const Placement& placement) const;

    QSize designedSize_;
    std::vector<Placement> placements_;
};
