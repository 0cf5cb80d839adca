/*
 * Recognises picture links by their colour and text, with no list of link positions to keep up to
 * date. Hovering and clicking take separate paths: a mouse move captures the pixels around the
 * pointer and looks for link blue, while a release reads the tag around the caret and hands its
 * name to openLink. The hover path uses the transcript given to the constructor, but the click
 * path uses the area returned by GetRichEdit, so both have to be the same widget.
 */
#include "app/PictureLinks.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>

#include "framework/qt/ScreenCursor.h"
#include "app/UntRichEdit.h"
#include "framework/fwkText.h"

namespace {
constexpr std::string_view kTag = "[IMAGE:";
const QString kTagStart = QString::fromLatin1(kTag.data(), qsizetype(kTag.size()));

// The tag is ASCII, so any other character in `text` already makes it differ.
bool isTagStart(const QString& text) { return EqualsIgnoringAsciiCase(text.toStdString(), kTag); }

// The same face and size as `shown`, drawn without anti-aliasing.
QRawFont aliasedFont(const QRawFont& shown)
{
    QFont font(shown.familyName());
    // Pixel sizes of a QFont are whole and above zero: 13.6 becomes 14, and 0.3, which rounds to
    // 0, is raised to 1.
    font.setPixelSize(std::max(1, qRound(shown.pixelSize())));
    font.setWeight(QFont::Weight(shown.weight()));
    font.setStyle(shown.style());
    font.setStyleStrategy(QFont::NoAntialias);
    return QRawFont::fromFont(font);
}

// Draws the glyphs of the lines of `block` that reach `area` (document coordinates) again, each where the
// text area put it and in its format's colour, from fonts without anti-aliasing.
void drawAliasedLines(QPainter& painter, QAbstractTextDocumentLayout& layout, const QTextBlock& block,
                      const QRectF& area, const QColor& textColour)
{
    const QTextLayout* shown = block.layout();
    if (!shown || !block.isVisible())
        return;
    // Line rectangles and glyph positions are relative to the block's layout, so this origin moves
    // both into document coordinates.
    const QPointF origin = layout.blockBoundingRect(block).topLeft();
    const QList<QTextLayout::FormatRange> formats = block.textFormats();
    for (int i = 0; i < shown->lineCount(); ++i) {
        const QTextLine line = shown->lineAt(i);
        if (!line.rect().translated(origin).intersects(area))
            continue;
        const int start = line.textStart();
        const int end = start + line.textLength();
        for (const QTextLayout::FormatRange& range : formats) {
            // Takes the part of the format range that lies on this line: a range at 5 of length 10
            // on a line covering 10 to 30 gives 10 to 15. Without an overlap, from is not below to
            // and the range is skipped.
            const int from = std::max(range.start, start);
            const int to = std::min(range.start + range.length, end);
            if (from >= to)
                continue;
            const QBrush brush = range.format.foreground();
            // A format without a foreground of its own has no brush, and its text shows in the
            // area's text colour.
            painter.setPen(brush.style() == Qt::NoBrush ? textColour : brush.color());
            for (QGlyphRun run : line.glyphRuns(from, to - from)) {
                run.setRawFont(aliasedFont(run.rawFont()));
                // Only the letters: the underline is already in the capture, and drawn from a run it
                // would not land where the text area draws it.
                run.setUnderline(false);
                run.setOverline(false);
                run.setStrikeOut(false);
                painter.drawGlyphRun(origin, run);
            }
        }
    }
}
} // namespace

QImage PointCapture(QWidget* area, const QPoint& point)
{
    const QRect square(point.x() - 2, point.y() - 2, 4, 4);
    if (!area || !square.intersects(area->rect()))
        return {};
    return area->grab(square).toImage();
}

// Draws over the area's own capture instead of an empty image, so the background and the underline
// stay as they were shown and only the letters gain solid pixels.
QImage AliasedTextCapture(QTextEdit* area, const QPoint& point)
{
    QImage sample = area ? PointCapture(area->viewport(), point) : QImage();
    if (sample.isNull())
        return sample;
    // The conversion keeps the device pixel ratio, so the painter below still works in widget
    // units at any scale.
    sample = sample.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QPoint scrolled(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    // Adding the scroll offset turns viewport coordinates into document ones: point (30, 10) with
    // the vertical bar at 200 gives a square starting at (28, 208).
    const QRectF square(QPointF(point - QPoint(2, 2) + scrolled), QSizeF(4, 4));
    QAbstractTextDocumentLayout& layout = *area->document()->documentLayout();
    const int hit = layout.hitTest(square.center(), Qt::FuzzyHit);
    if (hit < 0)
        return sample;

    QPainter painter(&sample);
    painter.translate(-square.topLeft());
    const QTextBlock around = area->document()->findBlock(hit);
    QTextBlock first = around;
    // The square can straddle two or more paragraphs, so this steps back to the first one it
    // touches before the loop below goes forward.
    while (first.previous().isValid() && layout.blockBoundingRect(first.previous()).intersects(square))
        first = first.previous();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        // A fuzzy hit may name the nearest block although the square lies beside it, so that block
        // does not end the loop.
        if (block != around && !layout.blockBoundingRect(block).intersects(square))
            break;
        drawAliasedLines(painter, layout, block, square, area->palette().color(QPalette::Text));
    }
    return sample;
}

// Compares all four channels exactly, so blended edge pixels and transparent ones do not count. A
// null image has no rows and gives false.
bool HasPictureLinkColour(const QImage& sample)
{
    const QImage argb = sample.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (row[x] == kPictureLinkColour)
                return true;
        }
    }
    return false;
}

bool PictureLinkNameAtCaret(QString& name)
{
    QTextEdit* area = GetRichEdit();
    if (!area || !CaretToCharPos())
        return false;
    const QTextCursor caret = area->textCursor();
    // For a caret inside a line, charFormat is the format of the character before it. The test
    // thus fails just before the "[" of a tag that follows plain text.
    if (caret.hasSelection() || caret.charFormat().foreground().color().rgba() != kPictureLinkColour)
        return false;

    int startLine = -1, startColumn = -1;
    // Walks left until the tag's opening text is found. Other "[" characters are passed over, so
    // one inside a picture name does not stop the search.
    for (QChar c = CurrentChar(); !c.isNull(); c = PrevChar()) {
        if (c == u'[' && isTagStart(ReadChars(int(kTagStart.size())))) {
            GetCharPos(startLine, startColumn);
            break;
        }
    }
    if (startLine < 0)
        return false;

    int endLine = -1, endColumn = -1;
    // Returns to the caret, since the search to the left has moved the reading position; the first
    // "]" from there on ends the tag.
    CaretToCharPos();
    for (QChar c = CurrentChar(); !c.isNull(); c = NextChar()) {
        if (c == u']') {
            GetCharPos(endLine, endColumn);
            break;
        }
    }
    if (endLine < 0)
        return false;

    const QString tag = ReadCharRange(startLine, startColumn, endLine, endColumn);
    if (tag.size() <= kTagStart.size())
        return false;
    // Drops the opening text and the closing bracket: "[Image:cat.bmp]" has 15 characters, so 15 -
    // 7 - 1 = 7 are taken from position 7, giving "cat.bmp".
    name = tag.mid(kTagStart.size(), tag.size() - kTagStart.size() - 1);
    return true;
}

// The transcript is also the QObject parent, so this object is deleted with it and the stored
// pointer does not dangle.
PictureLinks::PictureLinks(QTextEdit* transcript, OpenLink openLink)
    : QObject(transcript), transcript(transcript), openLink(std::move(openLink))
{
    // Mouse events of a text area arrive at its viewport, and without tracking the moves come only
    // while a button is held.
    transcript->viewport()->setMouseTracking(true);
    transcript->viewport()->installEventFilter(this);
}

void PictureLinks::edtQuestionsMouseMove(const QPoint& pos)
{
    // A position outside the viewport gives an empty capture, which counts as not over a link.
    const bool overLink = HasPictureLinkColour(AliasedTextCapture(transcript, pos));
    SetHandCursor(overLink);
}

void PictureLinks::edtQuestionsMouseUp()
{
    QString name;
    if (PictureLinkNameAtCaret(name) && openLink)
        openLink(name);
}

bool PictureLinks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == transcript->viewport()) {
        // The press has already placed the caret when the release arrives.
        if (event->type() == QEvent::MouseMove)
            edtQuestionsMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseButtonRelease)
            edtQuestionsMouseUp();
    }
    // The base class returns false, so the text area still handles the event after this filter has
    // seen it.
    return QObject::eventFilter(watched, event);
}
