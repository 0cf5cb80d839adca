#include "app/PictureLinks.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QTextCursor>
#include <QTextEdit>

#include "app/ScreenCursor.h"
#include "app/UntRichEdit.h"
#include "framework/fwkText.h"

namespace {
constexpr std::string_view kTag = "[IMAGE:";
const QString kTagStart = QString::fromLatin1(kTag.data(), qsizetype(kTag.size()));

// The tag is ASCII, so any other character in `text` already makes it differ.
bool isTagStart(const QString& text) { return EqualsIgnoringAsciiCase(text.toStdString(), kTag); }
} // namespace

QImage PointCapture(QWidget* area, const QPoint& point)
{
    const QRect square(point.x() - 2, point.y() - 2, 4, 4);
    if (!area || !square.intersects(area->rect()))
        return {};
    return area->grab(square).toImage();
}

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
    if (caret.hasSelection() || caret.charFormat().foreground().color().rgba() != kPictureLinkColour)
        return false;

    int startLine = -1, startColumn = -1;
    for (QChar c = CurrentChar(); !c.isNull(); c = PrevChar()) {
        if (c == u'[' && isTagStart(ReadChars(int(kTagStart.size())))) {
            GetCharPos(startLine, startColumn);
            break;
        }
    }
    if (startLine < 0)
        return false;

    int endLine = -1, endColumn = -1;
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
    name = tag.mid(kTagStart.size(), tag.size() - kTagStart.size() - 1);
    return true;
}

PictureLinks::PictureLinks(QTextEdit* transcript, OpenLink openLink)
    : QObject(transcript), transcript(transcript), openLink(std::move(openLink))
{
    transcript->viewport()->setMouseTracking(true);
    transcript->viewport()->installEventFilter(this);
}

void PictureLinks::edtQuestionsMouseMove(const QPoint& pos)
{
    const bool overLink = HasPictureLinkColour(PointCapture(transcript->viewport(), pos));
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
    return QObject::eventFilter(watched, event);
}
