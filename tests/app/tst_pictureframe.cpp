// The picture frame on a small window laid out like the main window's: what is painted inside the
// frame, the invalid-picture message, the load steps, and the picture names between bytes and screen.
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include "app/PictureFrame.h"
#include "support/qt/frame_paint_box.h"
#include "framework/qt/ScreenCursor.h"
#include "app/core/DrawImage.h"

namespace {
// Checks what a picture frame paints by laying out a small panel, drawing a picture made in memory
// and reading the pixels back from a grab. Each test builds its own window, hands it a picture
// record or a file name, then compares the grabbed area, the message label or the stored name with
// the expected result. The panel is never shown, since grabbing it is enough to make it paint. The
// mouse cursor is the state shared between tests, so it is reset before each one.
const QRgb kPanelColour = qRgb(240, 240, 240);

// Members are initialised in the order written: the name, image list and folder must stand above
// the frame built from them, and the panel above its children. The panel owns the three child
// widgets and deletes them.
struct TestWindow {
    std::string imageName;
    ImageList image;
    std::string folder = "/no/such/quiz/folder/";
    QWidget panel;
    FramePaintBox* surface = new FramePaintBox(&panel);
    QFrame* bevel = new QFrame(&panel);
    QLabel* label = new QLabel(&panel);
    PictureFrame frame{surface, bevel, label, &panel, {imageName, image, folder}};

    TestWindow()
    {
        panel.resize(420, 260);
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Window, QColor(kPanelColour));
        panel.setPalette(palette);
        panel.setAutoFillBackground(true);
        surface->setGeometry(panel.rect());
        surface->lower();
        surface->frame = &frame;
        // With the default line width of 1, a sunken box is 2 pixels thick on each side, so 204
        // outside leaves 200 inside, starting at 150 + 2 and 7 + 2.
        bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
        bevel->setGeometry(150, 7, 204, 204); // picture area 200 x 200 at (152, 9)
    }
    // Replaces the whole image list with one frame and draws it. The pixels are 0xRRGGBB, row by
    // row, and there must be w * h of them. The name is set before drawing because an empty name
    // draws nothing.
    void show(const std::string& name, int32_t w, int32_t h, std::vector<uint32_t> pixels)
    {
        FreeImage(image);
        imageData* first = NewImageFrame(image);
        first->name = name;
        first->width = w;
        first->height = h;
        first->pixels.assign(pixels.begin(), pixels.end());
        imageName = name;
        frame.DrawImageToWindow();
    }

    QImage grabArea() { return panel.grab(frame.pictureArea()).toImage().convertToFormat(QImage::Format_RGB32); }
};

bool allPixels(const QImage& image, QRect rect, QRgb colour)
{
    // QRect's bottom and right are the last row and column inside it, hence the inclusive bounds.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

// The first pixel of a 200 x 200 grab that differs from DrawImage's drawing of the picture, or nothing.
QString firstPixelUnlikeDrawn(const QImage& area, const ImageList& image)
{
    // Four bytes a pixel, blue first: pixel 3,1 starts at (200 + 3) * 4 = 812, with red at 814.
    std::vector<uint8_t> expected(200 * 200 * 4, 0);
    DrawImage(image.first(), 0, 0, 200, 200, 0xFFFFFF, expected.data(), 200, 4);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint8_t* e = &expected[(size_t(y) * 200 + size_t(x)) * 4];
            if (area.pixel(x, y) != qRgb(e[2], e[1], e[0]))
                return QString("pixel %1,%2 differs").arg(x).arg(y);
        }
    }
    return {};
}
} // namespace

class TestPictureFrame : public QObject {
    Q_OBJECT

private slots:
    // Runs before every data row too, so a test that stopped early with the hand set can't affect
    // the next.
    void init() { SetHandCursor(false); }

    void wideEnlargedPictureIsCentredOnWhite()
    {
        TestWindow w;
        QCOMPARE(w.frame.pictureArea(), QRect(152, 9, 200, 200));
        // 100 x 50 doubles to 200 x 100, which leaves 50 white rows above and below.
        w.show("wide.bmp", 100, 50, std::vector<uint32_t>(5000, 0xFF0000));
        const QImage area = w.grabArea();
        // The checks count in grabbed pixels, so they need a screen scale of 1; at 2 the grab
        // would be 400 x 400 and stop here.
        QCOMPARE(area.size(), QSize(200, 200));
        QVERIFY(allPixels(area, QRect(0, 0, 200, 50), qRgb(255, 255, 255)));
        QVERIFY(allPixels(area, QRect(0, 50, 200, 100), qRgb(255, 0, 0)));
        QVERIFY(allPixels(area, QRect(0, 150, 200, 50), qRgb(255, 255, 255)));
        // isHidden reads the label's own state; isVisible would be false whatever happened, as the
        // panel isn't shown.
        QVERIFY(w.label->isHidden());
    }

    void paintedPixelForPixelAsDrawn()
    {
        TestWindow w;
        std::vector<uint32_t> pixels(7 * 5);
        for (uint32_t& p : pixels)
            p = QRandomGenerator::global()->generate(); // the top byte plays no part
        w.show("random.tga", 7, 5, pixels);
        QCOMPARE(firstPixelUnlikeDrawn(w.grabArea(), w.image), QString());
    }

    // The second picture painted over the first in the same frame, with its margins where the first had
    // picture: nothing of the first is left, in the rows of any band the frame is drawn in.
    void laterPictureReplacesTheEarlierEntirely()
    {
        TestWindow w;
        w.show("wide.bmp", 40, 10, std::vector<uint32_t>(400, 0x00FF00));
        // Proves the first picture was really painted, without which the last comparison would say
        // nothing about replacing it.
        QVERIFY(!allPixels(w.grabArea(), QRect(0, 0, 200, 200), qRgb(255, 255, 255)));
        std::vector<uint32_t> pixels(5 * 9);
        for (uint32_t& p : pixels)
            p = QRandomGenerator::global()->generate();
        w.show("tall.bmp", 5, 9, pixels);
        QCOMPARE(firstPixelUnlikeDrawn(w.grabArea(), w.image), QString());
    }

    void edgeSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QRgb>("everywhere");
        QTest::newRow("1 x 1 fills the area") << 1 << 1 << qRgb(0x12, 0x34, 0x56);
        // Fitted to 196 wide, the height would be 196 / 1000, about 0.2 of a pixel, so only the
        // white background remains.
        QTest::newRow("1000 x 1 draws nothing") << 1000 << 1 << qRgb(255, 255, 255);
    }
    void edgeSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QRgb, everywhere);
        TestWindow w;
        w.bevel->setGeometry(150, 7, 200, 200); // area 196 x 196
        w.show("edge.pcx", width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0x123456));
        QVERIFY(allPixels(w.grabArea(), QRect(0, 0, 196, 196), everywhere));
        QVERIFY(w.label->isHidden());
    }

    void redrawnAtTheNewSize()
    {
        TestWindow w;
        w.show("dot.bmp", 1, 1, {0x0000FF});
        // No draw call follows: the grab alone must repaint at the bevel's new place.
        w.bevel->setGeometry(300, 7, 64, 64);
        QCOMPARE(w.frame.pictureArea(), QRect(302, 9, 60, 60));
        const QImage all = w.panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(allPixels(all, QRect(302, 9, 60, 60), qRgb(0, 0, 255)));
        // This point lies in the old area, columns 152 to 351, and left of the new one, which
        // starts at 302.
        QVERIFY(all.pixel(200, 100) != qRgb(0, 0, 255)); // the old area is no longer painted
    }

    void clearedAreaHasThePanelColour()
    {
        TestWindow w;
        // Black differs from both the panel colour and the white margins, so any remnant would
        // show.
        w.show("dot.bmp", 1, 1, {0});
        w.frame.ClearImageArea();
        QVERIFY(w.imageName.empty());
        QVERIFY(w.image); // still held until replaced
        QVERIFY(allPixels(w.grabArea(), QRect(0, 0, 200, 200), kPanelColour));
        w.frame.DrawImageToWindow(); // no name: nothing to show
        QVERIFY(allPixels(w.grabArea(), QRect(0, 0, 200, 200), kPanelColour));
    }

    // Each row meets just one condition, the flag with a usable width or a zero width without the
    // flag, so either must be enough alone.
    void invalidPictureShowsTheMessage_data()
    {
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<int>("width");
        QTest::newRow("error picture") << true << 16;
        QTest::newRow("nothing decoded") << false << 0;
    }
    void invalidPictureShowsTheMessage()
    {
        QFETCH(bool, invalid);
        QFETCH(int, width);
        TestWindow w;
        w.show("x", 1, 1, {0});
        // The message takes the record's name, not the current name "x", and keeps the leading
        // space, hence two spaces after the colon.
        w.image->name = " Sub Dir\\My Pic.PNG";
        w.image->invalid = invalid;
        w.image->width = width;
        w.frame.DrawImageToWindow();
        QVERIFY(!w.label->isHidden());
        QCOMPARE(w.label->text(),
                 QString("The following image is invalid or could not be found:  Sub Dir\\My Pic.PNG"));
        QCOMPARE(w.label->geometry(), QRect(152, 9, 200, 200));
        QVERIFY(w.label->wordWrap());
        // Centred across the area and at its top.
        QCOMPARE(w.label->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        w.frame.ClearImageArea();
        QVERIFY(w.label->isHidden());
    }

    void loadStepsFillTheRecordAndRestoreTheCursor()
    {
        TestWindow w;
        w.show("old.bmp", 1, 1, {0});
        // A click on a link leaves the mouse over it: the hand is back once the picture is read.
        SetHandCursor(true);
        w.frame.LoadPicture("Missing Picture.BMP");
        QCOMPARE(w.imageName, std::string("Missing Picture.BMP"));
        // The folder doesn't exist, so the load fails, yet the old list is still replaced by a
        // single record carrying the name and folder.
        QVERIFY(w.image && !w.image->next);
        QCOMPARE(w.image->name, std::string("Missing Picture.BMP"));
        QCOMPARE(w.image->folder, w.folder);
        QCOMPARE(w.image->frameNumber, 1);
        QCOMPARE(GetScreenCursor(), ScreenCursor::HandPoint);
        SetHandCursor(false);
        QCOMPARE(GetScreenCursor(), ScreenCursor::Default);
        QVERIFY(!w.label->isHidden());
        QCOMPARE(w.label->text(), QString(kInvalidPictureText) + "Missing Picture.BMP");
    }

    void linkedNamesFindTheBytesThatWereLoaded()
    {
        TestWindow w;
        // Two byte spellings of one displayed name: é is the single byte E9 in the first and the
        // pair C3 A9 in the second.
        const std::string windows = "Caf\xE9.bmp", utf8 = "Caf\xC3\xA9.bmp";
        w.frame.LoadPicture(utf8);
        w.frame.LoadLinkedPicture(QString::fromUtf8("Café.bmp"));
        QCOMPARE(w.imageName, utf8);
        w.frame.LoadPicture(windows);
        QCOMPARE(w.label->text(), QString(kInvalidPictureText) + QString::fromUtf8("Café.bmp"));
        // The same link text now has to give the E9 bytes; merely converting it to UTF-8 would
        // give the other spelling.
        w.frame.LoadLinkedPicture(QString::fromUtf8("Café.bmp"));
        QCOMPARE(w.imageName, windows);
        w.frame.LoadLinkedPicture(QString::fromUtf8("日本.gif")); // never loaded: converted back
        QCOMPARE(w.imageName, std::string("\xE6\x97\xA5\xE6\x9C\xAC.gif"));
    }
};

QTEST_MAIN(TestPictureFrame)
#include "tst_pictureframe.moc"
