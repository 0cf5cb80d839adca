// The transcript's bounded lines: a picture tag is a link only where the line shows it whole, and long
// runs without a space get break opportunities that never split a character.
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <string>

#include "app/Transcript.h"
#include "app/core/QuestionPresentation.h"

namespace {
const QChar kEllipsis(0x2026);
const QChar kBreak(0x200B);
const std::string kTag = "[Image:a.gif]";

// The text of the line's characters drawn as a link: blue and underlined.
QString linkText(const QTextBlock& block)
{
    QString text;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.foreground().color() == QColor(0, 0, 255) && format.fontUnderline())
            text += it.fragment().text();
    }
    return text;
}
} // namespace

class TestTranscript : public QObject {
    Q_OBJECT

private slots:
    // The line is "1) " + filler + tag + " x": filler is sized so that the allowance left for the tag is
    // `room` bytes.
    void tagIsALinkOnlyWhenShownWhole_data()
    {
        QTest::addColumn<qsizetype>("room");
        QTest::addColumn<QString>("shownAfterFiller");
        QTest::addColumn<QString>("link");
        const QString tag = QString::fromStdString(kTag);
        QTest::newRow("room to spare") << qsizetype(kTag.size() + 2) << tag + " x" << tag;
        QTest::newRow("room for the tag alone") << qsizetype(kTag.size()) << tag + kEllipsis << tag;
        QTest::newRow("one byte short") << qsizetype(kTag.size() - 1) << QString(kEllipsis) << QString();
        QTest::newRow("no room") << qsizetype(0) << QString(kEllipsis) << QString();
    }
    void tagIsALinkOnlyWhenShownWhole()
    {
        QFETCH(qsizetype, room);
        QFETCH(QString, shownAfterFiller);
        QFETCH(QString, link);
        // Words of ten bytes, so the filler needs no break opportunities.
        std::string filler;
        while (filler.size() + 10 <= kMaxTranscriptLineBytes - 3 - size_t(room))
            filler += "word word ";
        filler.append(kMaxTranscriptLineBytes - 3 - size_t(room) - filler.size(), 'w');

        QTextEdit area;
        Transcript transcript(&area);
        transcript.AppendLine("earlier line");
        transcript.AppendQuestionLine(SplitQuestionLine(filler + kTag + " x", "1) "));
        const QTextBlock line = area.document()->findBlockByNumber(1);
        QCOMPARE(line.text(), "1) " + QString::fromStdString(filler) + shownAfterFiller);
        QCOMPARE(linkText(line), link);
        QCOMPARE(area.document()->blockCount(), 2);
    }

    void breakOpportunities_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString run(kMaxUnbrokenRun, u'x');
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("run at the limit") << run << run;
        QTest::newRow("one over") << run + "y" << run + kBreak + "y";
        QTest::newRow("two breaks") << run + run + "y" << run + kBreak + run + kBreak + "y";
        QTest::newRow("space ends a run") << run.left(600) + " " + run.left(600) << run.left(600) + " " + run.left(600);
        QTest::newRow("tab ends a run") << run.left(600) + "\t" + run.left(600) << run.left(600) + "\t" + run.left(600);
        QTest::newRow("pair across the limit")
            << run.left(kMaxUnbrokenRun - 1) + smile + "y" << run.left(kMaxUnbrokenRun - 1) + smile + kBreak + "y";
    }
    void breakOpportunities()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(WithBreakOpportunities(text), shown);
    }
};

QTEST_MAIN(TestTranscript)
#include "tst_transcript.moc"
