// What the window draws on a screen scaled by the desktop (QT_SCALE_FACTOR; registered at 1, 1.25, 1.5,
// 1.75 and 2): the question picture scaled once, straight to the screen's pixels, also after the window
// moves to a screen of twice the density, the picture-link hand found over blue text at any scale, and a
// cursor picture drawn at the size the scale asks for.
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

#include "app/PictureFrame.h"
#include "support/qt/frame_paint_box.h"
#include "app/PictureLinks.h"
#include "framework/qt/ScreenCursor.h"
#include "app/core/DrawImage.h"
#include "dialogs/UntAbout.h"

namespace {
// The scale the test was started with; the window must see it, else the run proves nothing.
qreal requestedRatio()
{
    bool ok = false;
    const qreal factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && factor > 0 ? factor : 1.0;
}

// A panel laid out like the main window's: the paint box behind the bevelled frame.
struct FrameWindow {
    std::string imageName;
    ImageList image;
    std::string folder = ZEB_SOURCE_DIR "/examples/";
    QWidget panel;
    FramePaintBox* surface = new FramePaintBox(&panel);
    QFrame* bevel = new QFrame(&panel);
    QLabel* label = new QLabel(&panel);
    PictureFrame frame{surface, bevel, label, &panel, {imageName, image, folder}};

    explicit FrameWindow(const QRect& bevelGeometry)
    {
        panel.resize(bevelGeometry.right() + 20, bevelGeometry.bottom() + 20);
        surface->setGeometry(panel.rect());
        surface->lower();
        surface->frame = &frame;
        bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
        bevel->setGeometry(bevelGeometry);
    }
};

// Every pixel of `shown` against DrawImage run on the decoded picture at `size`, `shown` being the part of
// it from `offset`.
QString firstDifferenceFromDrawImage(const QImage& shown, const imageData* picture, QPoint offset = {},
                                     QSize size = {})
{
    if (size.isEmpty())
        size = shown.size();
    const int w = size.width(), h = size.height();
    std::vector<uint8_t> expected(size_t(w) * size_t(h) * 4, 0);
    DrawImage(picture, 0, 0, w, h, 0xFFFFFF, expected.data(), w, 4);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const uint8_t* e = &expected[(size_t(y + offset.y()) * size_t(w) + size_t(x + offset.x())) * 4];
            if (shown.pixel(x, y) != qRgb(e[2], e[1], e[0]))
                return QString("pixel %1,%2 of %3 x %4").arg(x + offset.x()).arg(y + offset.y()).arg(w).arg(h);
        }
    }
    return {};
}
} // namespace

class TestScaledScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QWidget probe;
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QCOMPARE(probe.devicePixelRatioF(), requestedRatio());
    }

    void init() { SetHandCursor(false); }

    void pictureDrawnOnceAtTheScreensPixels_data()
    {
        QTest::addColumn<QString>("picture"); // under examples/, or empty for random pixels
        QTest::addColumn<QRect>("bevel");
        QTest::newRow("the sample photo, square frame") << "pictures/rainbow.jpg" << QRect(150, 7, 204, 204);
        // Odd sizes and places: the area's edges fall between screen pixels at 1.5.
        QTest::newRow("the sample photo, odd frame") << "pictures/rainbow.jpg" << QRect(31, 13, 205, 138);
        QTest::newRow("tiny random picture enlarged") << "" << QRect(7, 7, 101, 77);
        QTest::newRow("icon") << "pictures/traffic-light.ico" << QRect(10, 10, 53, 53);
    }
    void pictureDrawnOnceAtTheScreensPixels()
    {
        QFETCH(QString, picture);
        QFETCH(QRect, bevel);
        FrameWindow w(bevel);
        w.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.panel));
        if (picture.isEmpty()) {
            imageData* first = NewImageFrame(w.image);
            first->name = "random.tga";
            first->width = 7;
            first->height = 5;
            for (int i = 0; i < 35; ++i)
                first->pixels.push_back(QRandomGenerator::global()->generate());
            w.imageName = first->name;
            w.frame.DrawImageToWindow();
        } else {
            w.frame.LoadPicture(picture.toStdString());
        }
        QVERIFY(w.label->isHidden());

        const qreal ratio = w.panel.devicePixelRatioF();
        const QRect area = w.frame.pictureArea();
        const QSize device = PictureDeviceSize(area.size(), ratio);
        // The picture as the paint box draws it: every pixel.
        const QImage drawn = w.surface->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), device);
        QString differs = firstDifferenceFromDrawImage(drawn, w.image.first());
        QVERIFY2(differs.isEmpty(), qPrintable("paint box: " + differs));

        // The window with the frame drawn over it. Where the ratio is fractional, the frame's lines cover
        // part of a screen pixel of the picture's edge, so one pixel of rim is left out there.
        const int rim = ratio == qRound(ratio) ? 0 : 1;
        const QImage window = w.panel.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(window.size(), device);
        const QRect inside = QRect(QPoint(0, 0), device).adjusted(rim, rim, -rim, -rim);
        differs = firstDifferenceFromDrawImage(window.copy(inside), w.image.first(), inside.topLeft(), device);
        QVERIFY2(differs.isEmpty(), qPrintable("window: " + differs));
    }

    // The hand over every letter of a tag and over nothing else, with the main window's small font whose
    // smoothed strokes are seldom pure blue: the pixel sample grows with the scale.
    void handOverTheTagAtThisScale()
    {
        QWidget window;
        QFont calibri("Calibri");
        calibri.setPixelSize(13);
        window.setFont(calibri);
        window.resize(480, 80);
        auto* edit = new QTextEdit(&window);
        edit->setGeometry(window.rect());
        edit->setReadOnly(true);
        QTextCharFormat plain, link;
        plain.setForeground(QColor(Qt::black));
        link.setForeground(QColor(0, 0, 255));
        link.setFontUnderline(true);
        QTextCursor c(edit->document());
        c.insertText("1) Name this bird: ", plain);
        c.insertText("[Image:Tiny wren, il.JPG]", link);
        c.insertText(" (look closely, Bill)", plain);
        PictureLinks links(edit, {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QString line = edit->document()->firstBlock().text();
        const qsizetype tagStart = line.indexOf('['), tagEnd = line.indexOf(']') + 1;
        QStringList wrong;
        for (int i = 0; i < line.size(); ++i) {
            const QChar ch = line.at(i);
            if (!ch.isLetterOrNumber() && ch != u'[' && ch != u']' && ch != u'(' && ch != u')')
                continue;
            QTextCursor at(edit->document());
            at.setPosition(i);
            const QRect left = edit->cursorRect(at);
            at.setPosition(i + 1);
            const QPoint centre((left.x() + edit->cursorRect(at).x()) / 2, left.center().y());
            QTest::mouseMove(edit->viewport(), centre);
            const bool inTag = i >= tagStart && i < tagEnd;
            if ((GetScreenCursor() == ScreenCursor::HandPoint) != inTag)
                wrong << QString("'%1' at %2 %3").arg(ch).arg(i).arg(inTag ? "no hand" : "hand");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
        SetHandCursor(false);
    }

    void cursorPictureAtTheScreensScale_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("side");
        QTest::newRow("1") << 1.0 << 32;
        QTest::newRow("1.25") << 1.25 << 40;
        QTest::newRow("1.5") << 1.5 << 48;
        QTest::newRow("1.75") << 1.75 << 56;
        QTest::newRow("2") << 2.0 << 64;
    }
    void cursorPictureAtTheScreensScale()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, side);
        // A 32 x 32 shape: black left half, the top-left pixel white, to see where each pixel went.
        QImage shape(32, 32, QImage::Format_ARGB32);
        shape.fill(Qt::transparent);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x)
                shape.setPixel(x, y, qRgb(0, 0, 0));
        shape.setPixel(0, 0, qRgb(255, 255, 255));

        const QCursor cursor = CursorForRatio(shape, QPoint(5, 0), ratio);
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.pixmap().size(), QSize(side, side));
        QCOMPARE(cursor.pixmap().devicePixelRatio(), ratio);
        QCOMPARE(cursor.hotSpot(), QPoint(5, 0));
        const QImage drawn = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // Hard edges: the halves meet in one step, and no pixel is mixed.
        QCOMPARE(drawn.pixel(side / 2 - 1, side - 1), qRgb(0, 0, 0));
        QCOMPARE(qAlpha(drawn.pixel(side / 2, side - 1)), 0);
        QCOMPARE(drawn.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(drawn.pixel(int(ratio) - 1, int(ratio) - 1), qRgb(255, 255, 255));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                QVERIFY(qAlpha(drawn.pixel(x, y)) == 0 || qAlpha(drawn.pixel(x, y)) == 255);
    }

    // The offscreen screens set up in main(): the first at the desktop's scale, the second at twice it.
    void pictureDrawnAnewAfterAMoveToADenserScreen()
    {
        QScreen* dense = nullptr;
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name() == "dense")
                dense = screen;
        QVERIFY(dense);
        FrameWindow w(QRect(31, 13, 205, 138));
        w.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.panel));
        QCOMPARE(w.panel.screen()->name(), QString("plain"));
        w.frame.LoadPicture("pictures/rainbow.jpg");
        const qreal before = w.panel.devicePixelRatioF();
        const QRect area = w.frame.pictureArea();
        QCOMPARE(w.surface->grab(area).size(), PictureDeviceSize(area.size(), before));

        QSignalSpy moved(w.panel.windowHandle(), &QWindow::screenChanged);
        w.panel.windowHandle()->setScreen(dense);
        QCOMPARE(moved.count(), 1);
        const qreal after = w.panel.devicePixelRatioF();
        QCOMPARE(after, 2 * before);
        const QSize device = PictureDeviceSize(area.size(), after);
        const QImage drawn = w.surface->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), device);
        const QString differs = firstDifferenceFromDrawImage(drawn, w.image.first());
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    void aboutBoxIconAndCursorAtTheScreensScale()
    {
        TaboutForm about;
        const qreal ratio = requestedRatio();
        const QPixmap icon = about.Image1->pixmap();
        QCOMPARE(icon.deviceIndependentSize(), QSizeF(48, 48));
        QCOMPARE(icon.size(), QSize(qRound(48 * ratio), qRound(48 * ratio)));
        const QCursor hand = about.Label6->cursor();
        QCOMPARE(hand.shape(), Qt::BitmapCursor);
        QCOMPARE(hand.pixmap().size(), QSize(qRound(32 * ratio), qRound(32 * ratio)));
        QCOMPARE(hand.hotSpot(), QPoint(5, 0));
    }
};

// Two offscreen screens side by side, the second of twice the density, for the move between them.
int main(int argc, char** argv)
{
    constexpr const char* kScreens = R"({"screens": [
        {"name": "plain", "x": 0, "y": 0, "width": 800, "height": 800, "dpr": 1},
        {"name": "dense", "x": 800, "y": 0, "width": 800, "height": 800, "dpr": 2}]})";
    QTemporaryDir dir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && dir.isValid()) {
        const QString config = dir.filePath("screens.json");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(kScreens) < 0)
            return 1;
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    }
    QApplication app(argc, argv);
    TestScaledScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scaled_screen.moc"
