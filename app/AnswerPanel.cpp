#include "app/AnswerPanel.h"

#include <QMouseEvent>

TAnswerPanel::TAnswerPanel(QWidget* parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText); // answers are never markup
    setWordWrap(false);
    setAutoFillBackground(true);
}

void TAnswerPanel::SetLowered(bool lowered) { setFrameShadow(lowered ? QFrame::Sunken : QFrame::Raised); }

bool TAnswerPanel::IsLowered() const { return frameShadow() == QFrame::Sunken; }

void TAnswerPanel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit mouseDown(this);
}

void TAnswerPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint at = event->position().toPoint();
    emit mouseUp(this, event->button(), at.x(), at.y());
}
