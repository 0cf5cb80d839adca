#include "app/AnswerPanel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QTextLayout>
#include <algorithm>

namespace {
const QChar kEllipsis(0x2026);

QString withoutTrailingSpaces(QString line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    line.truncate(end);
    return line;
}
} // namespace

QString FitTextToBox(const QString& text, const QFont& font, const QSize& box)
{
    const QFontMetrics metrics(font);
    const int width = std::max(1, box.width());
    const int maxLines = std::max(1, box.height() / std::max(1, metrics.lineSpacing()));

    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // One line more than fits tells whether the text goes on; lines past that are never laid out, so a
    // huge caption costs no more than a short one.
    QList<QTextLine> lines;
    while (lines.size() <= maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << line;
    }
    layout.endLayout();

    const bool fits = lines.size() <= maxLines;
    QStringList shown;
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), maxLines); ++i) {
        const bool last = i == maxLines - 1;
        if (last && !fits) {
            // What the last line can show of the rest lies within it and the line after it.
            const int start = lines[i].textStart();
            const int end = lines[i + 1].textStart() + lines[i + 1].textLength();
            shown << metrics.elidedText(text.mid(start, end - start) + kEllipsis, Qt::ElideRight, width);
            break;
        }
        shown << withoutTrailingSpaces(text.mid(lines[i].textStart(), lines[i].textLength()));
    }
    return shown.join(QLatin1Char('\n'));
}

TAnswerPanel::TAnswerPanel(QWidget* parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText); // answers are never markup
    setWordWrap(false);           // the lines are broken by FitCaption
    setAutoFillBackground(true);
}

void TAnswerPanel::SetLowered(bool lowered) { setFrameShadow(lowered ? QFrame::Sunken : QFrame::Raised); }

bool TAnswerPanel::IsLowered() const { return frameShadow() == QFrame::Sunken; }

void TAnswerPanel::SetCaption(const QString& newCaption)
{
    caption = newCaption;
    FitCaption();
}

// Where QLabel draws plain text: inside the frame and margins, after the indent it keeps on the left.
QRect TAnswerPanel::CaptionRect() const
{
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int left = indent();
    if (left < 0 && frameWidth() > 0)
        left = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (left > 0)
        rect.setLeft(rect.left() + left);
    return rect;
}

void TAnswerPanel::FitCaption()
{
    const QString fitted = FitTextToBox(caption, font(), CaptionRect().size());
    if (fitted != text())
        setText(fitted);
}

void TAnswerPanel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    FitCaption();
}

void TAnswerPanel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitCaption();
}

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
