// Anchored layout: where a child goes when its parent is resized, for each way it can be anchored.
#include <QWidget>
#include <QtTest>

#include "framework/qt/AnchoredLayout.h"

namespace {
// A child designed at (10, 20, 100 x 50) in a parent of 200 x 100.
constexpr QRect kDesigned(10, 20, 100, 50);
constexpr QSize kDesignedParent(200, 100);
constexpr int kAllEdges = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;
} // namespace

class TestAnchoredLayout : public QObject {
    Q_OBJECT
private slots:
    // The child's present size is 80 x 40, as if its window had sized it: a child anchored to one edge of
    // an axis, or to none, keeps that length.
    void geometryForEachAnchoring_data()
    {
        QTest::addColumn<int>("anchors");
        QTest::addColumn<QSize>("parent");
        QTest::addColumn<QRect>("expected");
        const QSize grown(240, 130), shrunk(170, 80);
        QTest::newRow("all edges, grown") << kAllEdges << grown << QRect(10, 20, 140, 80);
        QTest::newRow("all edges, shrunk") << kAllEdges << shrunk << QRect(10, 20, 70, 30);
        QTest::newRow("all edges, shrunk past nothing") << kAllEdges << QSize(50, 20) << QRect(10, 20, 0, 0);
        QTest::newRow("left and top") << int(AnchorLeft | AnchorTop) << grown << QRect(10, 20, 80, 40);
        QTest::newRow("right and bottom, grown") << int(AnchorRight | AnchorBottom) << grown << QRect(70, 60, 80, 40);
        QTest::newRow("right and bottom, shrunk") << int(AnchorRight | AnchorBottom) << shrunk << QRect(0, 10, 80, 40);
        QTest::newRow("left, right and bottom")
            << int(AnchorLeft | AnchorRight | AnchorBottom) << grown << QRect(10, 60, 140, 40);
        QTest::newRow("top, right and bottom")
            << int(AnchorTop | AnchorRight | AnchorBottom) << grown << QRect(70, 20, 80, 80);
        // Centre kept at its distance to the parent's centre; odd changes round towards the designed place.
        QTest::newRow("none, grown") << 0 << grown << QRect(40, 40, 80, 40);
        QTest::newRow("none, shrunk by odd amounts") << 0 << QSize(169, 79) << QRect(5, 15, 80, 40);
        QTest::newRow("none, as designed") << 0 << kDesignedParent << QRect(20, 25, 80, 40);
    }

    void geometryForEachAnchoring()
    {
        QFETCH(int, anchors);
        QFETCH(QSize, parent);
        QFETCH(QRect, expected);
        QCOMPARE(AnchoredGeometry(kDesigned, kDesignedParent, parent, QSize(80, 40), anchors), expected);
    }

    // Each layout starts from the designed rectangles, so resizes do not add up: a panel resized this way
    // and that, past nothing and back to its designed size has its children where they were designed.
    void panelChildrenReturnToTheirDesignedPlaces()
    {
        QWidget window; // a shown parent: a hidden panel would put off its resize events until shown
        auto* panel = new TAnchorPanel(kDesignedParent, &window);
        panel->resize(kDesignedParent);
        window.show();
        std::vector<QWidget*> children;
        for (int anchors : {0, AnchorLeft | AnchorTop, AnchorRight | AnchorBottom, kAllEdges}) {
            children.push_back(new QWidget(panel));
            panel->place(children.back(), kDesigned, anchors);
            QCOMPARE(children.back()->geometry(), kDesigned);
        }
        panel->resize(241, 131);
        QCOMPARE(children[0]->geometry(), QRect(30, 35, 100, 50));
        QCOMPARE(children[2]->geometry(), QRect(51, 51, 100, 50));
        for (QSize size : {QSize(169, 79), QSize(30, 10), QSize(207, 103), kDesignedParent})
            panel->resize(size);
        for (QWidget* child : children)
            QCOMPARE(child->geometry(), kDesigned);
    }
};

QTEST_MAIN(TestAnchoredLayout)
#include "tst_anchored_layout.moc"
