// Controls that keep their distances to chosen edges of their parent when it is resized. A child is laid out
// against the rectangle it was designed at in a parent of a designed size. On each axis, a child anchored to
// both edges keeps both distances and stretches with its parent; anchored to one edge, it keeps its distance
// to that edge and its present length, so a window may size such a child itself; anchored to neither, its
// centre keeps its distance to the parent's centre.
#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

enum AnchorEdge { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// The geometry of a child designed at `designed` in a parent of size `designedParent`, in a parent of size
// `parent`, the child's present size being `present`. A stretched length never goes below 0.
QRect AnchoredGeometry(QRect designed, QSize designedParent, QSize parent, QSize present, int anchors);

// Gives a child the geometry its anchors ask for in its parent's present size.
void PlaceAnchored(QWidget* child, QRect designed, QSize designedParent, int anchors);

// A container that keeps its anchored children placed whenever it is resized.
class TAnchorPanel : public QWidget {
public:
    explicit TAnchorPanel(QSize designedSize, QWidget* parent = nullptr);

    // Places a child (created with this panel as parent) at its designed rectangle and keeps it anchored.
    void place(QWidget* child, QRect designed, int anchors);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        QWidget* child;
        QRect designed;
        int anchors;
    };

    QSize designedSize_;
    std::vector<Placement> placements_;
};
