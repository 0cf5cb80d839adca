/*
 * Lays out children by their anchored edges. place stores a child's designed rectangle and applies
 * it at once, and every resize works out all children again from those stored rectangles, never
 * from their current geometry, so rounding cannot build up over many resizes.
 */
#include "performance/PerformanceAnchorPanel.h"

#include <QResizeEvent>
#include <algorithm>

namespace {
// One axis: start and length of a child for a parent that grew by delta.
void anchorAxis(int& start, int& length, int delta, bool nearEdge, bool farEdge)
{
    // With both edges held the length takes up the change: 154 becomes 174 when delta is 20, and
    // stops at 0 when delta is -200. With neither edge held the child moves by half of delta.
    if (nearEdge && farEdge)
        length = std::max(0, length + delta);
    else if (farEdge)
        start += delta;
    else if (!nearEdge)
        start += delta / 2;
}
} // namespace

TPerformanceAnchorPanel::TPerformanceAnchorPanel(QSize designedSize, QWidget* parent)
    : QWidget(parent), designedSize_(designedSize)
{
}

void TPerformanceAnchorPanel::place(QWidget* child, QRect designed, int anchors)
{
    placements_.push_back({child, designed, anchors});
    apply(placements_.back());
}

void TPerformanceAnchorPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (const Placement& placement : placements_)
        apply(placement);
}

void TPerformanceAnchorPanel::apply(const Placement& placement) const
{
    int x = placement.designed.x(), width = placement.designed.width();
    int y = placement.designed.y(), height = placement.designed.height();
    anchorAxis(x, width, this->width() - designedSize_.width(), placement.anchors & AnchorLeft,
               placement.anchors & AnchorRight);
    anchorAxis(y, height, this->height() - designedSize_.height(), placement.anchors & AnchorTop,
               placement.anchors & AnchorBottom);
    placement.child->setGeometry(x, y, width, height);
}
