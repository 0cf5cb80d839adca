// The transcript's character cursor, and the picture links it finds: hover and click on a real text area
// holding blue underlined tags.
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#include "app/PictureLinks.h"
#include "framework/qt/ScreenCursor.h"
#include "app/UntRichEdit.h"

namespace {
// Exercises a character cursor that walks the text of an attached QTextEdit, and the picture links
// found through blue underlined tags in that text. SetRichEdit picks the text area, after which
// free functions move one shared position, read characters from it or take it from the caret. A
// position is a display line counted from 0 and a column counted from 1, and {-1, -1} stands for
// none. Because this state and the screen cursor outlive a single test, each test starts by
// attaching its area and putting the cursor back. The later tests place the area in a shown
// window, where PictureLinks turns mouse moves into the hand cursor and clicks into a callback
// with the picture's name.
struct Pos {
    int line;
    int column;
    bool operator==(const Pos&) const = default;
};

// Gathers the two output arguments into one value, so that a single comparison covers line and
// column together. The starting value {0, 0} can't pass for a real position, since columns begin
// at 1.
Pos charPos()
{
    Pos p{};
    GetCharPos(p.line, p.column);
    return p;
}

// A negative anchor means a bare caret. Otherwise the text between anchor and position is selected
// with the caret at position: position 26 with anchor 7 selects characters 7 to 25.
void placeCaret(QTextEdit& edit, int position, int anchor = -1)
{
    // textCursor() gives a copy, so nothing moves in the area until setTextCursor hands it back.
    QTextCursor caret = edit.textCursor();
    caret.setPosition(anchor < 0 ? position : anchor);
    // The first setPosition moved both ends to the anchor; KeepAnchor now moves only the caret's
    // end and leaves the selection between them.
    if (anchor >= 0)
        caret.setPosition(position, QTextCursor::KeepAnchor);
    edit.setTextCursor(caret);
}

// Writes one transcript line the way questions are shown: black text, the tag in pure blue and
// underlined, black text again.
void appendQuestion(QTextEdit& edit, const QString& before, const QString& tag, const QString& after)
{
    // Each piece is inserted with a format of its own, so the black text after the tag doesn't
    // take over the link's blue and underline.
    QTextCharFormat plain;
    plain.setForeground(QColor(Qt::black));
    QTextCharFormat link;
    // The blue has to be exactly this value: the colour test further down rejects a blue of 254.
    link.setForeground(QColor(0, 0, 255));
    link.setFontUnderline(true);
    QTextCursor c(edit.document());
    c.movePosition(QTextCursor::End);
    // The first question goes into the block an empty document already has. An extra block here
    // would shift all the fixed caret positions the tests use by one.
    if (!edit.document()->isEmpty())
        c.insertBlock();
    c.insertText(before, plain);
    c.insertText(tag, link);
    c.insertText(after, plain);
}

// A widget whose pixel (x, y) has red x and green y, to see which pixels a sample copies.
// A text area of its own, attached to the character cursor, in a window of the given width (not yet
// shown): the shared area keeps the layout of the last width it was shown at.
struct NarrowArea {
    // Takes the character cursor away from the shared area for the rest of the test; init attaches
    // the shared one again before the next.
    explicit NarrowArea(int width)
    {
        window.resize(width, 300);
        area.setGeometry(0, 0, width, 300);
        SetRichEdit(&area);
    }
    QWidget window;
    // Declared after the window because it is built as its child. Members are destroyed in reverse
    // order, so the area goes first and takes itself off the window, which then doesn't try to
    // delete it.
    QTextEdit area{&window};
};

// Lets a copied pixel tell where it came from: red 98 and green 98 mean the point (98, 98). The
// coordinates wrap at 256, so a widget used with it must stay below that size to be unambiguous.
class CoordinatePattern : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        // The pattern is set pixel by pixel in an image and drawn in one go at the origin, so no
        // pen or smoothing alters the values.
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, 0));
        QPainter(this).drawImage(0, 0, image);
    }
};
} // namespace

// One text area serves all the tests and is a member, not a heap object. A test that gives it a
// parent must take it back before that parent is destroyed.
class TestRichEdit : public QObject {
    Q_OBJECT

    QTextEdit edit;

private slots:
    // Runs before each test and each data row. It removes the last text and attaches the shared
    // area again, since some tests attach another one or none, and it takes away a hand left by a
    // test that ended early.
    void init()
    {
        edit.clear();
        SetRichEdit(&edit);
        SetHandCursor(false);
    }

    // Without an area every call has to fail quietly in its own way: no position, false, a null
    // character or an empty string.
    void nothingAttached()
    {
        SetRichEdit(nullptr);
        QCOMPARE(charPos(), (Pos{-1, -1}));
        QVERIFY(!SetCharPos(0, 1));
        QVERIFY(!CaretToCharPos());
        QVERIFY(CurrentChar().isNull());
        QVERIFY(NextChar().isNull());
        QVERIFY(ReadChars(3).isEmpty());
    }

    void setCharPosChecksTheLine_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("valid");
        QTest::newRow("first character") << 0 << 1 << true;
        QTest::newRow("last character of a line") << 0 << 3 << true;
        QTest::newRow("past the end of a line") << 0 << 4 << false;
        QTest::newRow("column 0") << 0 << 0 << false;
        QTest::newRow("empty line") << 1 << 1 << false;
        QTest::newRow("last line") << 3 << 1 << true;
        QTest::newRow("past the last line") << 4 << 1 << false;
        QTest::newRow("line -1") << -1 << 1 << false;
    }
    void setCharPosChecksTheLine()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(bool, valid);
        edit.setPlainText("abc\n\nde\nf");
        QCOMPARE(charPos(), (Pos{-1, -1}));
        // A known good position comes first, so that a refused call can be seen to leave it alone:
        // (0, 4) is rejected and (0, 2) stays.
        QVERIFY(SetCharPos(0, 2));
        QCOMPARE(SetCharPos(line, column), valid);
        QCOMPARE(charPos(), valid ? (Pos{line, column}) : (Pos{0, 2}));
    }

    // The walk ends on a null character, and the empty line must not produce one, or the loop
    // would stop after "abc".
    void walksAcrossLinesAndEmptyLines()
    {
        edit.setPlainText("abc\n\nde\nf");
        QVERIFY(SetCharPos(0, 1));
        QString forward(CurrentChar());
        for (QChar c = NextChar(); !c.isNull(); c = NextChar())
            forward += c;
        QCOMPARE(forward, QString("abcdef"));
        QCOMPARE(charPos().line, 4); // past the last line
        QVERIFY(NextChar().isNull());
        QVERIFY(PrevChar().isNull());

        // The backward walk starts from a freshly set position on "f", because the forward one
        // left the cursor off the end.
        QVERIFY(SetCharPos(3, 1));
        QString backward(CurrentChar());
        for (QChar c = PrevChar(); !c.isNull(); c = PrevChar())
            backward += c;
        QCOMPARE(backward, QString("fedcba"));
        QCOMPARE(charPos().line, -1);
        // Off the start, every walk gives nothing until the position is set again.
        QVERIFY(NextChar().isNull());
        QVERIFY(CurrentChar().isNull());
        QVERIFY(ReadChars(2).isEmpty());
        QVERIFY(SetCharPos(2, 2));
        QCOMPARE(CurrentChar(), QChar('e'));
    }

    void readCharsKeepsThePosition_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("within the line") << 0 << 1 << 7 << "[Image:";
        QTest::newRow("on into the next non-empty line") << 0 << 8 << 7 << "xyz1234";
        QTest::newRow("up to the end of the text") << 2 << 3 << 7 << "34";
        QTest::newRow("one") << 0 << 2 << 1 << "I";
        QTest::newRow("zero") << 0 << 2 << 0 << "";
        QTest::newRow("negative") << 0 << 2 << -3 << "";
        QTest::newRow("invalid start") << 1 << 1 << 3 << "";
    }
    void readCharsKeepsThePosition()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(int, count);
        QFETCH(QString, expected);
        edit.setPlainText("[Image:xyz\n\n1234");
        SetCharPos(0, 1);
        // The "invalid start" row names the empty line, so its SetCharPos is refused and the
        // position stays off the start, where a read gives nothing.
        PrevChar(); // off the start: no current character unless the row sets one
        SetCharPos(line, column);
        const Pos before = charPos();
        QCOMPARE(ReadChars(count), expected);
        QCOMPARE(charPos(), before);
    }

    // Both ends belong to the range: (0, 2) to (2, 2) gives "bcde". An end that lies before the
    // start is not swapped with it; the read never meets it and runs to the end of the text.
    void readCharRangeKeepsThePosition_data()
    {
        QTest::addColumn<int>("line1");
        QTest::addColumn<int>("column1");
        QTest::addColumn<int>("line2");
        QTest::addColumn<int>("column2");
        QTest::addColumn<QString>("expected");
        QTest::newRow("across an empty line") << 0 << 2 << 2 << 2 << "bcde";
        QTest::newRow("one character") << 2 << 1 << 2 << 1 << "d";
        QTest::newRow("end before start reads to the end") << 2 << 1 << 0 << 1 << "def";
        QTest::newRow("invalid start") << 1 << 1 << 2 << 2 << "";
    }
    void readCharRangeKeepsThePosition()
    {
        QFETCH(int, line1);
        QFETCH(int, column1);
        QFETCH(int, line2);
        QFETCH(int, column2);
        QFETCH(QString, expected);
        edit.setPlainText("abc\n\nde\nf");
        // The position is put on "c", which no row uses as its start, so a read that failed to
        // restore it would show, also in the row with an invalid start.
        QVERIFY(SetCharPos(0, 3));
        QCOMPARE(ReadCharRange(line1, column1, line2, column2), expected);
        QCOMPARE(charPos(), (Pos{0, 3}));
    }

    void caretGivesTheCharacterLeftOfIt()
    {
        edit.setPlainText("abc\nde");
        QVERIFY(SetCharPos(0, 1));
        placeCaret(edit, 4); // start of "de"
        // Nothing on this line is left of the caret, so the call fails and the earlier position
        // remains.
        QVERIFY(!CaretToCharPos());
        QCOMPARE(charPos(), (Pos{0, 1}));
        placeCaret(edit, 2);
        QVERIFY(CaretToCharPos());
        QCOMPARE(charPos(), (Pos{0, 2}));
        QCOMPARE(CurrentChar(), QChar('b'));
        placeCaret(edit, 6); // end of the text
        QVERIFY(CaretToCharPos());
        QCOMPARE(charPos(), (Pos{1, 2}));
    }

    void lineBreaksAreNotCharacters()
    {
        QCOMPARE(StripLineBreaks("a\r\nb\rc\nd\u2028e\u2029"), QString("abcde"));
        // A soft line break inside a paragraph is skipped by the walk and by the caret's column.
        QTextCursor(edit.document()).insertText(QString("xy") + QChar(QChar::LineSeparator) + "z");
        // The document holds x, y, the separator and z, so caret 4 is after "z". With the
        // separator not counted, "z" has column 3 instead of 4.
        placeCaret(edit, 4);
        QVERIFY(CaretToCharPos());
        QCOMPARE(charPos(), (Pos{0, 3}));
        QCOMPARE(CurrentChar(), QChar('z'));
        SetCharPos(0, 1);
        QCOMPARE(ReadChars(5), QString("xyz"));
    }

    // In a narrow shown area a paragraph wraps, and each display line is a line of its own.
    void wrappedParagraphIsSeveralLines()
    {
        NarrowArea narrow(160);
        QWidget& window = narrow.window;
        QTextEdit& area = narrow.area;
        const QString words = "1) alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima";
        area.setPlainText(words + "\n\n2) end");
        // The line breaks depend on the width, so the window has to be shown before the layout is
        // read.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QTextLayout* layout = area.document()->firstBlock().layout();
        const int wrapped = layout->lineCount();
        QVERIFY2(wrapped >= 3, "the first paragraph wraps");
        const int second = layout->lineAt(1).textStart();

        QVERIFY(SetCharPos(1, 1));
        QCOMPARE(CurrentChar(), words.at(second));
        QCOMPARE(PrevChar(), words.at(second - 1));
        QCOMPARE(charPos(), (Pos{0, second}));

        placeCaret(area, second + 3);
        QVERIFY(CaretToCharPos());
        QCOMPARE(charPos(), (Pos{1, 3}));
        QCOMPARE(CurrentChar(), words.at(second + 2));
        placeCaret(area, second); // the start of the second display line
        // A wrap counts as the start of a line just like a new paragraph: the character before it
        // belongs to the line above, so the caret gives none and the position stays at (1, 3).
        QVERIFY(!CaretToCharPos());
        QCOMPARE(charPos(), (Pos{1, 3}));

        // Forward across the wraps and the empty paragraph: every character once, no line breaks.
        QVERIFY(SetCharPos(0, 1));
        QString all(CurrentChar());
        for (QChar c = NextChar(); !c.isNull(); c = NextChar())
            all += c;
        QCOMPARE(all, words + "2) end");
        QCOMPARE(charPos().line, wrapped + 2);
        QVERIFY(SetCharPos(wrapped + 1, 1));
        QCOMPARE(CurrentChar(), QChar('2'));
        QCOMPARE(ReadCharRange(0, second, 1, 2), words.mid(second - 1, 3));

        // Wide enough, the paragraph is one line again; narrow again, it wraps as before.
        QVERIFY(SetCharPos(0, 1));
        QCOMPARE(CurrentChar(), QChar('1'));
        area.resize(2000, 300);
        QCOMPARE(area.document()->firstBlock().layout()->lineCount(), 1);
        QVERIFY(SetCharPos(0, int(words.size())));
        QCOMPARE(CurrentChar(), QChar('a'));
        QVERIFY(!SetCharPos(1, 1)); // the empty paragraph
        QVERIFY(SetCharPos(2, 1));
        QCOMPARE(ReadChars(10), QString("2) end"));
        QVERIFY(!SetCharPos(3, 1));
        area.resize(160, 300);
        QVERIFY(SetCharPos(1, 1));
        QCOMPARE(CurrentChar(), words.at(second));
        QVERIFY(SetCharPos(wrapped + 1, 1));
        QCOMPARE(CurrentChar(), QChar('2'));
    }

    // A tag wrapped over two display lines is one link: the hand over either part, and a click into
    // either part opens its picture.
    void linkSplitByAWrap()
    {
        NarrowArea narrow(180);
        QWidget& window = narrow.window;
        QTextEdit& area = narrow.area;
        area.setReadOnly(true);
        appendQuestion(area, "1) Name this: ", "[Image:Tiny wren by the old garden wall.JPG]", " (look closely)");
        QStringList opened;
        // The callback holds a reference to opened, which is declared first and so outlives the
        // links.
        PictureLinks links(&area, [&](const QString& name) { opened << name; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QString line = area.document()->firstBlock().text();
        const QTextLayout* layout = area.document()->firstBlock().layout();
        const int open = int(line.indexOf('[')), close = int(line.indexOf(']'));
        // If the tag fitted on one line, the rest would pass without testing a split link. The two
        // characters compared are the ones hovered below.
        QVERIFY2(layout->lineForTextPosition(close - 2).lineNumber() > layout->lineForTextPosition(open + 3).lineNumber(),
                 "the tag wraps");
        // cursorRect gives the thin caret rectangle, not the letter's box, so the centre is
        // halfway between the carets before and after the letter: 40 and 48 give 44. Both carets
        // must be on the same display line.
        const auto letterCentre = [&](int i) {
            QTextCursor at(area.document());
            at.setPosition(i);
            const QRect left = area.cursorRect(at);
            at.setPosition(i + 1);
            return QPoint((left.x() + area.cursorRect(at).x()) / 2, left.center().y());
        };
        QTest::mouseMove(area.viewport(), letterCentre(open + 3)); // "a" of "Image"
        QTRY_COMPARE(GetScreenCursor(), ScreenCursor::HandPoint);
        // Black text is visited in between, so the hand over the second part can't be left over
        // from the first.
        QTest::mouseMove(area.viewport(), letterCentre(int(line.indexOf("look"))));
        QTRY_COMPARE(GetScreenCursor(), ScreenCursor::Default);
        QTest::mouseMove(area.viewport(), letterCentre(close - 2)); // "P" of "JPG"
        QTRY_COMPARE(GetScreenCursor(), ScreenCursor::HandPoint);

        QTextCursor inSecondPart(area.document());
        inSecondPart.setPosition(close - 1);
        QTest::mouseClick(area.viewport(), Qt::LeftButton, {}, area.cursorRect(inSecondPart).center());
        QCOMPARE(opened, QStringList{"Tiny wren by the old garden wall.JPG"});
        QTextCursor inFirstPart(area.document());
        inFirstPart.setPosition(open + 4);
        QTest::mouseClick(area.viewport(), Qt::LeftButton, {}, area.cursorRect(inFirstPart).center());
        // The count shows that the second click opened something; equal names alone would hold
        // with just one entry.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), opened.first());
        SetHandCursor(false);
    }

    // The character left of the caret decides. Caret 8 follows "[" at 7 and caret 26 follows "]"
    // at 25, so both find the link, while caret 7 follows a space and doesn't.
    void linkNameAtCaret_data()
    {
        // Line 0: "1) See [Image:Pic one.bmp] now" (tag at 7..25), line 1: "2) [IMAGE:Up.PNG]"
        // (tag at 3..16, block starts at 31), line 2: "3) [image:b.gif]x".
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<QString>("expected"); // null: no link
        QTest::newRow("just after the opening bracket") << 8 << -1 << "Pic one.bmp";
        QTest::newRow("inside the name") << 18 << -1 << "Pic one.bmp";
        QTest::newRow("just after the closing bracket") << 26 << -1 << "Pic one.bmp";
        QTest::newRow("just before the opening bracket") << 7 << -1 << QString();
        QTest::newRow("black text after the tag") << 28 << -1 << QString();
        QTest::newRow("start of a line") << 31 << -1 << QString();
        QTest::newRow("closing bracket ends the line, upper case") << 31 + 17 << -1 << "Up.PNG";
        QTest::newRow("lower-case tag") << 49 + 5 << -1 << "b.gif";
        // The caret itself ends at 26, where a bare caret finds the link, so it is the selection
        // that rules it out.
        QTest::newRow("selection across the tag") << 26 << 7 << QString();
        QTest::newRow("selection inside the tag") << 20 << 18 << QString();
    }
    void linkNameAtCaret()
    {
        QFETCH(int, position);
        QFETCH(int, anchor);
        QFETCH(QString, expected);
        appendQuestion(edit, "1) See ", "[Image:Pic one.bmp]", " now");
        appendQuestion(edit, "2) ", "[IMAGE:Up.PNG]", "");
        appendQuestion(edit, "3) ", "[image:b.gif]", "x");
        placeCaret(edit, position, anchor);
        QString name;
        // A row without a link is marked by a null string, and only its return value is checked,
        // not what is left in name.
        QCOMPARE(PictureLinkNameAtCaret(name), !expected.isNull());
        if (!expected.isNull())
            QCOMPARE(name, expected);
    }

    // Each line has one half of a tag: the first a closing bracket without an opening, the second
    // an opening without a closing. Being blue is not enough for a link.
    void blueTextWithoutATagIsNoLink()
    {
        appendQuestion(edit, "1) ", "blue words]", "");
        appendQuestion(edit, "2) ", "[Image:open", " and no bracket");
        QString name;
        placeCaret(edit, 6);
        QVERIFY(!PictureLinkNameAtCaret(name)); // no "[Image:" before the caret
        // The first line has 14 characters, so the second starts at 15, and 8 further puts the
        // caret after the "g" of "Image".
        placeCaret(edit, 15 + 8);
        QVERIFY(!PictureLinkNameAtCaret(name)); // no "]" after it
    }

    // The square is 4 by 4 and reaches from two pixels before the point to one after it. For (100,
    // 100) that is 98 to 101, with the point itself at (2, 2). A point outside the widget gives a
    // null image.
    void pointCaptureCopiesTheSquareAroundThePoint()
    {
        CoordinatePattern pattern;
        pattern.resize(200, 200);
        const QImage sample = PointCapture(&pattern, QPoint(100, 100));
        QCOMPARE(sample.size(), QSize(4, 4));
        QCOMPARE(sample.pixel(0, 0), qRgb(98, 98, 0));
        QCOMPARE(sample.pixel(2, 2), qRgb(100, 100, 0));
        QCOMPARE(sample.pixel(3, 3), qRgb(101, 101, 0));
        QVERIFY(PointCapture(&pattern, QPoint(-10, -10)).isNull());

        QImage pixels(4, 4, QImage::Format_RGB32);
        // A nearly pure blue must not count, however many pixels have it, while a single exact
        // pixel is enough, even in the corner.
        pixels.fill(qRgb(0, 0, 254));
        QVERIFY(!HasPictureLinkColour(pixels));
        pixels.setPixel(3, 0, qRgb(0, 0, 255));
        QVERIFY(HasPictureLinkColour(pixels));
    }

    void handOverEveryLetterOfATagOnly_data()
    {
        QTest::addColumn<QFont>("font");
        // The main window's font: small letters, whose smoothed strokes are nearly never pure blue.
        QFont calibri("Calibri");
        calibri.setPixelSize(13);
        QTest::newRow("Calibri 13 px") << calibri;
        QTest::newRow("application font") << QFont();
    }
    void handOverEveryLetterOfATagOnly()
    {
        QFETCH(QFont, font);
        QWidget window;
        // Set on the window before the area becomes its child, which then takes the font over from
        // its parent.
        window.setFont(font);
        window.resize(520, 120);
        edit.setParent(&window);
        // The window would delete its children when it goes, and the area is a member of the test
        // class. The guard is declared after the window, so it runs first, also when a failed
        // check returns early.
        const auto release = qScopeGuard([this] { edit.setParent(nullptr); });
        edit.setGeometry(0, 0, 520, 120);
        edit.setReadOnly(true);
        // The narrow letters "i" and "l" stand both inside the tag and in the black text after it,
        // so they are tried in both roles.
        appendQuestion(edit, "1) Name this bird: ", "[Image:Tiny wren, il.JPG]", " (look closely, Bill)");
        PictureLinks links(&edit, {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QString line = edit.document()->firstBlock().text();
        // tagEnd is one past the closing bracket, so the bracket itself still counts as part of
        // the tag.
        const qsizetype tagStart = line.indexOf('['), tagEnd = line.indexOf(']') + 1;
        QStringList wrong;
        for (int i = 0; i < line.size(); ++i) {
            // Letters, digits and brackets cross the middle of the line; ".", "," and ":" lie above or
            // below the square around a character's centre, in a tag or not.
            const QChar c = line.at(i);
            if (!c.isLetterOrNumber() && c != u'[' && c != u']' && c != u'(' && c != u')')
                continue;
            QTextCursor at(edit.document());
            at.setPosition(i);
            const QRect left = edit.cursorRect(at);
            at.setPosition(i + 1);
            const QPoint centre((left.x() + edit.cursorRect(at).x()) / 2, left.center().y());
            QTest::mouseMove(edit.viewport(), centre);
            const bool inTag = i >= tagStart && i < tagEnd;
            if ((GetScreenCursor() == ScreenCursor::HandPoint) != inTag)
                wrong << QString("'%1' at %2 %3").arg(line.at(i)).arg(i).arg(inTag ? "no hand" : "hand");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
        SetHandCursor(false);
    }

    void hoverAndClickOnTheTranscript()
    {
        QWidget window;
        window.resize(400, 200);
        edit.setParent(&window);
        const auto release = qScopeGuard([this] { edit.setParent(nullptr); });
        edit.setGeometry(0, 0, 400, 200);
        edit.setReadOnly(true);
        appendQuestion(edit, "1) Name this: ", "[Image:first.bmp]", " (look closely)");
        appendQuestion(edit, "2) And this: ", "[Image:second.pcx]", "");
        QStringList opened;
        PictureLinks links(&edit, [&](const QString& name) { opened << name; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Find the pixels the text area draws in link blue, and a point well away from any.
        const QImage shown = edit.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The x of -1 means not found yet, and both loops check it, so the search stops at the
        // first match.
        QPoint onLink(-1, -1);
        for (int y = 0; y < shown.height() && onLink.x() < 0; ++y)
            for (int x = 0; x < shown.width() && onLink.x() < 0; ++x)
                if (shown.pixel(x, y) == kPictureLinkColour)
                    onLink = QPoint(x, y);
        QVERIFY2(onLink.x() >= 0, "the tag is drawn in pure blue");
        QTextCursor inNumber(edit.document());
        inNumber.setPosition(2);
        const QPoint onBlack = edit.cursorRect(inNumber).center();
        // Checked beforehand, because the hover test on black text means nothing if link blue lies
        // within the sampled square.
        QVERIFY(!HasPictureLinkColour(PointCapture(edit.viewport(), onBlack)));

        QTest::mouseMove(edit.viewport(), onLink);
        QTRY_COMPARE(GetScreenCursor(), ScreenCursor::HandPoint);
        QTest::mouseMove(edit.viewport(), onBlack);
        QTRY_COMPARE(GetScreenCursor(), ScreenCursor::Default);

        // A click into the first question's tag opens its picture; one on black text does nothing.
        QTextCursor inFirstTag(edit.document());
        // The text before the tag is 14 characters long, so the caret is placed after "[Imag",
        // well inside the tag.
        inFirstTag.setPosition(14 + 5);
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, edit.cursorRect(inFirstTag).center());
        QCOMPARE(opened, QStringList{"first.bmp"});
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, onBlack);
        QCOMPARE(opened, QStringList{"first.bmp"});

        // Dragging across the second tag selects it and opens nothing.
        const int second = edit.document()->findBlockByNumber(1).position() + 13;
        QTextCursor from(edit.document()), to(edit.document());
        from.setPosition(second);
        to.setPosition(second + 18);
        QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, edit.cursorRect(from).center());
        QTest::mouseMove(edit.viewport(), edit.cursorRect(to).center());
        // A plain click at this spot, just after the closing bracket, would be on the link; the
        // selection made by the drag is what keeps it from opening.
        QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, edit.cursorRect(to).center());
        QVERIFY(edit.textCursor().hasSelection());
        QCOMPARE(opened, QStringList{"first.bmp"});
        SetHandCursor(false);
    }
};

// The application object is made before the test class, which it must be because the class has a
// widget as a member.
QTEST_MAIN(TestRichEdit)
#include "tst_richedit.moc"
