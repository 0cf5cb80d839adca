// The application cursor while busy and over picture links: waits stack and end with what was there
// before them, and the hand and the hourglass together end with the shape the last mouse move asked for.
#include <QCursor>
#include <QGuiApplication>
#include <QtTest>
#include <optional>

#include "framework/qt/ScreenCursor.h"

namespace {
constexpr int kNone = -1;

int shownShape()
{
    const QCursor* current = QGuiApplication::overrideCursor();
    return current ? int(current->shape()) : kNone;
}
} // namespace

class TestBusyCursor : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        SetHandCursor(false);
        QCOMPARE(shownShape(), kNone); // nothing left behind on the override stack
    }

    // Steps: H / h the mouse moves onto / off a link; B<n> wait n begins; R<n> wait n is restored early;
    // E<n> wait n's scope ends; X / x another part of the program pushes / pops a cross of its own.
    void shapeAfterEachStep_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("shapes");
        const int wait = Qt::WaitCursor, hand = Qt::PointingHandCursor, cross = Qt::CrossCursor;

        QTest::newRow("nested waits") << QStringList{"B0", "B1", "E1", "E0"} << QList<int>{wait, wait, wait, kNone};
        QTest::newRow("waits end out of order")
            << QStringList{"H", "B0", "B1", "E0", "E1"} << QList<int>{hand, wait, wait, wait, hand};
        QTest::newRow("early restore, then the scope ends")
            << QStringList{"X", "B0", "R0", "E0", "x"} << QList<int>{cross, wait, cross, cross, kNone};
        QTest::newRow("wait over another part's cursor")
            << QStringList{"X", "B0", "B1", "E1", "E0", "x"} << QList<int>{cross, wait, wait, wait, cross, kNone};
        QTest::newRow("hand, then a wait") << QStringList{"H", "B0", "E0", "h"} << QList<int>{hand, wait, hand, kNone};
        QTest::newRow("hand asked for while busy")
            << QStringList{"B0", "H", "B1", "E1", "E0"} << QList<int>{wait, wait, wait, wait, hand};
        QTest::newRow("hand left while busy")
            << QStringList{"H", "B0", "h", "E0"} << QList<int>{hand, wait, wait, kNone};
        QTest::newRow("hand repeated, left once")
            << QStringList{"H", "H", "h", "h"} << QList<int>{hand, hand, kNone, kNone};
    }

    void shapeAfterEachStep()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, shapes);
        std::optional<BusyCursor> waits[2];
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            auto& busy = waits[step.size() > 1 ? step.back().digitValue() : 0];
            switch (step.front().toLatin1()) {
            case 'H': SetHandCursor(true); break;
            case 'h': SetHandCursor(false); break;
            case 'B': busy.emplace(); break;
            case 'R': busy->Restore(); break;
            case 'E': busy.reset(); break;
            case 'X': QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor)); break;
            case 'x': QGuiApplication::restoreOverrideCursor(); break;
            }
            QVERIFY2(shownShape() == shapes[i], qPrintable(QString("after step %1 (%2): shape %3")
                                                               .arg(i + 1)
                                                               .arg(step)
                                                               .arg(shownShape())));
        }
    }
};

QTEST_MAIN(TestBusyCursor)
#include "tst_busycursor.moc"
