// Window placement in the settings, on a virtual desktop of two screens side by side, (100, 50, 800 x 600)
// and (900, 50, 1024 x 768), whose union is (100, 50, 1824 x 768). Every window has a frame of 2 pixels on
// every side. (The offscreen platform nudges windows at negative positions, so the desktop avoids them.)
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "framework/fwkIni.h"
#include "framework/qt/fwkIniLayout.h"
#include "support/scratch_support.h"

namespace {
// A file that cannot be opened reads as empty, so a comparison with expected content fails without
// a separate check.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Has to return void, since QVERIFY leaves the enclosing function with a plain return. The file is
// closed on the way out, so the bytes are in place before the caller goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Counts the replacements of one file (a new file renamed over it) while it lives.
class ReplaceWatch {
public:
    // Watches the folder and not the file: a rename puts a new file under the name, while a watch
    // on the file itself would stay with the old one. fd_ is set by its own initializer before
    // this body runs.
    explicit ReplaceWatch(const QString& path) : name_(QFileInfo(path).fileName().toUtf8())
    {
        if (fd_ >= 0)
            // The temporary file's move keeps equal replacements from merging into one event.
            inotify_add_watch(fd_, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~ReplaceWatch() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    ReplaceWatch(const ReplaceWatch&) = delete;
    ReplaceWatch& operator=(const ReplaceWatch&) = delete;

    bool watching() const { return fd_ >= 0; }

    // Drains the waiting events and returns the total since construction, not since the last call.
    // The descriptor does not block, so read() returns -1 once the queue is empty and the loop
    // ends.
    int replacements()
    {
        // Aligned for the event headers that are read in place, and large enough for one event
        // with the longest file name, without which read() would fail.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The kernel pads the name with NULs and len includes the padding, so the name is
                // compared as a C string. Moves of other files in the folder are passed over.
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name)
                    ++count_;
                // Events vary in length; the next one starts after the fixed header and this
                // event's padded name.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return count_;
    }

private:
    int fd_ = inotify_init1(IN_NONBLOCK);
    QByteArray name_;
    int count_ = 0;
};
} // namespace

// Saves and loads window placements through the real settings file of a scratch home. Qt Test
// calls init() and cleanup() around each test function, and around each row of a data-driven one,
// so no stored placement reaches the next case.
class TestFormLayout : public QObject {
    Q_OBJECT

    std::optional<ScratchHome> scratch;
    QString settingsFile;

    // Gives a shown window whose frame has its top left corner at the given position and whose
    // inside has the given size. The name matters, since it is the prefix of the window's keys in
    // the settings.
    std::unique_ptr<QWidget> shownWindow(const char* name, QRect normal)
    {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(name);
        window->resize(normal.size());
        window->move(normal.topLeft());
        window->show();
        // QVERIFY returns without a value, which would not compile in a function that returns a
        // pointer, hence the lambda. A failure is recorded, but the window is still returned.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
        return window;
    }

private slots:
    void init()
    {
        // The scratch home has to exist before StartIni(), so that the settings path is worked out
        // from the redirected folders.
        scratch.emplace();
        StartIni();
        settingsFile = QString::fromStdString(IniFilePath());
        // Stops the case if the settings path lies outside the scratch folder, before a test can
        // overwrite the settings of whoever runs it.
        QVERIFY(settingsFile.startsWith(QString::fromStdString(scratch->root().string())));
    }

    void cleanup()
    {
        // The settings are stopped while their folder still exists; resetting the scratch home
        // first would remove it under them.
        StopIni();
        scratch.reset();
    }

    void desktopIsTheUnionOfTheScreens()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        auto window = shownWindow("wideForm", QRect(100, 100, 200, 100));
        // The width is cut to 800 + 1024 = 1824, which needs both screens, and the left edge is
        // raised to 100, where the first screen begins.
        writeAll(settingsFile, "[Layout]\r\nwideForm X=-2000\r\nwideForm Width=5000\r\n");
        LoadFormLayout(window.get());
        QCOMPARE(window->width(), 1824);
        QCOMPARE(window->x(), 100);
    }

    void savesThePlacementUnderTheWindowsName()
    {
        auto window = shownWindow("performanceForm", QRect(120, 90, 300, 200));
        SaveFormLayout(window.get());
        QCOMPARE(readAll(settingsFile), QByteArray("[Layout]\r\n"
                                                   "performanceForm Maximized=No\r\n"
                                                   "performanceForm X=120\r\n"
                                                   "performanceForm Y=90\r\n"
                                                   "performanceForm Width=300\r\n"
                                                   "performanceForm Height=200\r\n"));

        // Same name but a different place and size, so a match below can come only from the stored
        // values.
        auto other = shownWindow("performanceForm", QRect(10, 10, 50, 50));
        LoadFormLayout(other.get());
        QCOMPARE(other->pos(), QPoint(120, 90));
        QCOMPARE(other->size(), QSize(300, 200));
        QVERIFY(!other->isMaximized());
    }

    void hiddenWindowSavesNothing()
    {
        QWidget window;
        window.setObjectName("performanceForm");
        SaveFormLayout(&window);
        // Not even an empty settings file is created for a window that was never shown.
        QVERIFY(!QFile::exists(settingsFile));
    }

    void keepsTheWindowOnTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        // The window starts at (140, 80), 300 x 200.
        QTest::newRow("nothing stored") << QByteArray() << QPoint(140, 80) << QSize(300, 200);
        QTest::newRow("inside") << QByteArray("f X=1000\r\nf Y=60\r\nf Width=320\r\nf Height=210")
                                << QPoint(1000, 60) << QSize(320, 210);
        // A stored -10000 for a position, or 0 for a size, counts as no value, and the window
        // keeps what it has.
        QTest::newRow("-10000 means none") << QByteArray("f X=-10000\r\nf Y=-10000\r\nf Width=0\r\nf Height=0")
                                           << QPoint(140, 80) << QSize(300, 200);
        // Numbers are read strictly: an exponent, a plus sign, a word or a lone minus each count
        // as no value, not as a partly read number.
        QTest::newRow("unreadable numbers") << QByteArray("f X=1e3\r\nf Y=+5\r\nf Width=wide\r\nf Height=-")
                                            << QPoint(140, 80) << QSize(300, 200);
        // Right and bottom compare with the desktop's width and height, not its right and bottom edges.
        QTest::newRow("past the desktop width") << QByteArray("f X=1700") << QPoint(1824 - 304, 80)
                                                << QSize(300, 200);
        // The limit itself is allowed: 1520 plus the framed width of 304 is exactly 1824. From
        // 1700 the sum is 2004, so the row above is moved back to 1520.
        QTest::newRow("within the width") << QByteArray("f X=1520") << QPoint(1520, 80) << QSize(300, 200);
        QTest::newRow("left of the desktop") << QByteArray("f X=40") << QPoint(100, 80) << QSize(300, 200);
        QTest::newRow("below the desktop height") << QByteArray("f Y=600") << QPoint(140, 768 - 204)
                                                  << QSize(300, 200);
        QTest::newRow("above the desktop") << QByteArray("f Y=10") << QPoint(140, 50) << QSize(300, 200);
        // The size is cut first. With its frame the window is then 1828 wide, which would put it
        // at 1824 - 1828 = -4, so the left edge has the last word and gives 100; the top gives 50
        // likewise.
        QTest::newRow("larger than the desktop") << QByteArray("f Width=5000\r\nf Height=5000")
                                                 << QPoint(100, 50) << QSize(1824, 768);
        // Adding the frame width to the largest int would overflow, so this row also guards the
        // arithmetic. A negative height ends up as one pixel.
        QTest::newRow("extreme numbers")
            << QByteArray("f X=2147483647\r\nf Y=-2147483648\r\nf Width=2147483647\r\nf Height=-5")
            << QPoint(100, 50) << QSize(1824, 1);
    }

    void keepsTheWindowOnTheDesktop()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        auto window = shownWindow("f", QRect(140, 80, 300, 200));
        // The expected positions count on a frame of 2 pixels a side, 304 x 204 for this window,
        // so that is checked before anything is loaded.
        QCOMPARE(window->frameGeometry().size() - window->size(), QSize(4, 4));
        writeAll(settingsFile, "[Layout]\r\n" + stored + "\r\n");
        LoadFormLayout(window.get());
        QCOMPARE(window->pos(), position);
        QCOMPARE(window->size(), size);
        QVERIFY(!window->isMaximized());
    }

    void maximizedWindowKeepsItsNormalPlacement()
    {
        auto window = shownWindow("performanceForm", QRect(100, 110, 400, 300));
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        // The window fills the first screen, less its frame. Waiting for this size makes sure that
        // the saved 400 x 300 is not merely a size that has yet to change.
        QTRY_COMPARE(window->size(), QSize(800 - 4, 600 - 4));
        SaveFormLayout(window.get());
        // Saving has a side effect: it puts the window back to its normal state.
        QVERIFY(!window->isMaximized());
        QCOMPARE(ReadIniString("Layout", "performanceForm Maximized", ""), "Yes");
        QCOMPARE(ReadIniInt("Layout", "performanceForm X", 0), 100);
        QCOMPARE(ReadIniInt("Layout", "performanceForm Y", 0), 110);
        QCOMPARE(ReadIniInt("Layout", "performanceForm Width", 0), 400);
        QCOMPARE(ReadIniInt("Layout", "performanceForm Height", 0), 300);

        auto again = shownWindow("performanceForm", QRect(0, 0, 50, 50));
        LoadFormLayout(again.get());
        QVERIFY(again->isMaximized());
        // The stored size has to be applied as well as the maximized state, or restoring the
        // window later would bring back 50 x 50.
        QCOMPARE(again->normalGeometry().size(), QSize(400, 300));
    }

    void minimizedWindowIsSavedAsNormal()
    {
        auto window = shownWindow("mainForm", QRect(60, 70, 250, 150));
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        SaveFormLayout(window.get());
        QVERIFY(!window->isMinimized());
        // The default is true, so a false result proves that the key was written.
        QCOMPARE(ReadIniBool("Layout", "mainForm Maximized", true), false);
        // 60 lies left of the desktop, which starts at 100: saving stores the position as it is,
        // and fitting it to the desktop is left to loading.
        QCOMPARE(ReadIniInt("Layout", "mainForm X", 0), 60);
        QCOMPARE(ReadIniInt("Layout", "mainForm Y", 0), 70);
        QCOMPARE(ReadIniInt("Layout", "mainForm Width", 0), 250);
        QCOMPARE(ReadIniInt("Layout", "mainForm Height", 0), 150);
    }

    // A window's placement is one rewrite of the settings, however large the file: every rewrite reads,
    // writes and syncs all of it.
    void placementIsOneRewriteOfALargeFile()
    {
        // 16 MiB in a single line, which has to come through the rewrite unchanged.
        const QByteArray longLine(16 << 20, 'x');
        writeAll(settingsFile, "[Other]\r\nlong=" + longLine + "\r\n[Layout]\r\nperformanceForm X=5\r\n");
        auto window = shownWindow("performanceForm", QRect(120, 90, 300, 200));
        // Created after the file and the window are set up, so that it counts the save alone.
        ReplaceWatch watch(settingsFile);
        QVERIFY(watch.watching());
        SaveFormLayout(window.get());
        QCOMPARE(watch.replacements(), 1);
        // X was already stored and keeps its place at the head of the section, with its value
        // replaced; the four new keys follow in the order they are saved.
        QCOMPARE(readAll(settingsFile), "[Other]\r\nlong=" + longLine +
                                            "\r\n[Layout]\r\n"
                                            "performanceForm X=120\r\n"
                                            "performanceForm Maximized=No\r\n"
                                            "performanceForm Y=90\r\n"
                                            "performanceForm Width=300\r\n"
                                            "performanceForm Height=200\r\n");
    }

    // A damaged placement never makes a window smaller than its minimum size; with no minimum, a side
    // is at least one pixel.
    void neverBelowTheMinimumSize_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("size");
        QTest::newRow("damaged") << QByteArray("f Width=-2147483648\r\nf Height=1") << QSize(320, 240)
                                 << QSize(320, 240);
        QTest::newRow("one side small") << QByteArray("f Width=500\r\nf Height=100") << QSize(320, 240)
                                        << QSize(500, 240);
        QTest::newRow("above the minimum") << QByteArray("f Width=400\r\nf Height=300") << QSize(320, 240)
                                           << QSize(400, 300);
        // The minimum wins over the desktop: 5000 is first cut to 768 and then raised to 800.
        QTest::newRow("minimum taller than the desktop") << QByteArray("f Height=5000") << QSize(320, 800)
                                                         << QSize(320, 800);
        // The two sides differ: the negative width is a value and becomes 1, while the height of 0
        // means nothing stored and leaves the window at 200.
        QTest::newRow("no minimum") << QByteArray("f Width=-2147483648\r\nf Height=0") << QSize(0, 0)
                                    << QSize(1, 200);
    }

    void neverBelowTheMinimumSize()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QSize, minimum);
        QFETCH(QSize, size);
        auto window = shownWindow("f", QRect(140, 80, 320, 200));
        window->setMinimumSize(minimum);
        writeAll(settingsFile, "[Layout]\r\n" + stored + "\r\n");
        LoadFormLayout(window.get());
        QCOMPARE(window->size(), size);
        // Saving afterwards replaces the damaged numbers with the size the window really got.
        SaveFormLayout(window.get());
        QCOMPARE(ReadIniInt("Layout", "f Width", 0), size.width());
        QCOMPARE(ReadIniInt("Layout", "f Height", 0), size.height());
    }

    void refusedWriteReachesTheCaller()
    {
        auto window = shownWindow("performanceForm", QRect(10, 10, 100, 100));
        writeAll(settingsFile, "[Layout]\r\n");
        // Renaming a new file over this one needs rights on the folder only, so a read-only file
        // is refused only if the writer looks at the file's own permissions.
        QFile::setPermissions(settingsFile, QFile::ReadOwner);
        bool thrown = false;
        try {
            SaveFormLayout(window.get());
        } catch (const IniWriteError& error) {
            // The text is compared too, with the full path; another message leaves the flag false
            // and fails the test.
            thrown = QString(error.what()) == "Unable to write to " + settingsFile;
        }
        QVERIFY(thrown);
    }
};

// Written out instead of using QTEST_MAIN, because the screen layout has to be on disk and named
// in the environment before QApplication is constructed and loads the platform plugin.
int main(int argc, char** argv)
{
    const ScratchFolder configFolder;
    const QString config = QString::fromStdString(configFolder.file("screens.json"));
    {
        // The inner block closes the file, which flushes it, before the plugin reads it.
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // The screens touch at x = 100 + 800 = 900 but differ in height, so the union is wider
        // than either of them. The tests' expected numbers are worked out from these values;
        // change them together.
        file.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true, "screens": [
            {"name": "left", "x": 100, "y": 50, "width": 800, "height": 600},
            {"name": "right", "x": 900, "y": 50, "width": 1024, "height": 768}]})");
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    TestFormLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formlayout.moc"
