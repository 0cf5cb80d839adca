// Picture links in the question transcript: the blue underlined "[Image:...]" tags. While the mouse is
// over blue text the application cursor is the pointing hand; a click that leaves the caret inside a tag
// hands the tag's picture name to the owner, which loads and shows that picture again.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QTextEdit;
class QWidget;

// Links are recognised by this exact colour, in the character format and on the screen.
inline constexpr QRgb kPictureLinkColour = 0xFF0000FF;

// The area's own rendering of the 4 x 4 square from (x - 2, y - 2) to (x + 1, y + 1), in the screen's
// pixels: 4 x 4 at a device pixel ratio of 1, 8 x 8 at 2 (the sample grows with the ratio, so it holds
// as much of a letter at any scale). Pixels outside the area are transparent; empty when the square
// misses the area.
QImage PointCapture(QWidget* area, const QPoint& point);
bool HasPictureLinkColour(const QImage& sample);
// The same square of a text area's viewport, with the text in it drawn over once more without
// anti-aliasing, so that every pixel a letter covers has exactly the letter's colour.
QImage AliasedTextCapture(QTextEdit* area, const QPoint& point);

// The picture name of the tag around the caret of the transcript attached with SetRichEdit: the text
// between "[Image:" (any case) and "]", untrimmed. False when the caret is at a line start, text is
// selected, the text left of the caret is not link blue, or the tag has no start or end.
bool PictureLinkNameAtCaret(QString& name);

// Watches the transcript's viewport (mouse tracking is turned on) and lets every event through.
class PictureLinks : public QObject {
public:
    using OpenLink = std::function<void(const QString& pictureName)>;
    PictureLinks(QTextEdit* transcript, OpenLink openLink);

    // pos in the viewport's coordinates
    void edtQuestionsMouseMove(const QPoint& pos);
    void edtQuestionsMouseUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextEdit* transcript;
    OpenLink openLink;
};
