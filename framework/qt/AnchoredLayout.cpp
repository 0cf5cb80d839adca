/*
 * Places child widgets by the edges they are anchored to as their parent changes size.
 * AnchoredGeometry treats the two axes separately through anchorAxis, and TAnchorPanel remembers
 * each child's designed rectangle and applies the rule again on every resize.
 */
#include "framework/qt/AnchoredLayout.h"

#include <QResizeEvent>
#include <algorithm>

namespace {
// One axis: start and length of a child whose parent grew by delta.
void anchorAxis(int& start, int& length, int present, int delta, bool nearEdge, bool farEdge)
{
    if (nearEdge && farEdge) {
        length = std::max(0, length + delta);
        return;
    }
    // With start 10, length 100, present 80 and delta 40, the far anchor gives start 70, so the
    // far edge moves from 110 to 150. With neither anchor start is 40 and the centre moves from 60
    // to 80.
    if (farEdge)
        start += length - present + delta;
    else if (!nearEdge)
        start += (length - present) / 2 + delta / 2;
    length = present;
}
} // namespace

QRect AnchoredGeometry(QRect designed, QSize designedParent, QSize parent, QSize present, int anchors)
{
    int x = designed.x(), width = designed.width();
    int y = designed.y(), height = designed.height();
    anchorAxis(x, width, present.width(), parent.width() - designedParent.width(), anchors & AnchorLeft,
               anchors & AnchorRight);
    anchorAxis(y, height, present.height(), parent.height() - designedParent.height(), anchors & AnchorTop,
               anchors & AnchorBottom);
    return {x, y, width, height};
}

void PlaceAnchored(QWidget* child, QRect designed, QSize designedParent, int anchors)
{
    child->setGeometry(
        AnchoredGeometry(designed, designedParent, child->parentWidget()->size(), child->size(), anchors));
}

TAnchorPanel::TAnchorPanel(QSize designedSize, QWidget* parent) : QWidget(parent), designedSize_(designedSize) {}

// The child should already have this panel as its parent, since later resizes measure
// child->parentWidget(). The pointer is kept for those resizes.
void TAnchorPanel::place(QWidget* child, QRect designed, int anchors)
{
    placements_.push_back({child, designed, anchors});
    child->setGeometry(AnchoredGeometry(designed, designedSize_, size(), designed.size(), anchors));
}

void TAnchorPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Starting from the designed rectangle each time keeps rounding from adding up over many
    // resizes.
    for (const Placement& placement : placements_)
        PlaceAnchored(placement.child, placement.designed, designedSize_, placement.anchors);
}
