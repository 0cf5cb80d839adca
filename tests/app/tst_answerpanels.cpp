// Answer panels in the real main window: every answer can be read, whatever its length. Short answers
// show as they are, longer ones wrap over the lines the panel's height holds, the rest end in "…", and
// the tooltip and the accessible name always carry the whole answer.
#include <QFontMetrics>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "app/AnswerPanel.h"
#include "app/UntMain.h"
#include "app/core/RandomSource.h"
#include "framework/fwkUtilities.h"
#include "platform/qt/MessageBox.h"
#include "support/qt/main_window_fixture.h"

namespace {
const QChar kEllipsis(0x2026);

// "w1 w2 w3 ..." up to `words` words: breaks only at single spaces.
QString words(int count, const QString& stem)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << stem + QString::number(i);
    return list.join(' ');
}
} // namespace

class TestAnswerPanels : public QObject {
    Q_OBJECT

    std::optional<WindowTestHome> home;
    std::unique_ptr<TmainForm> form;
    ScriptedRandomSource* random = nullptr;

    TAnswerPanel* panel(int i) const { return form->pnlAnswer[size_t(i)]; }

    // The lines the panel shows.
    static QStringList lines(const TAnswerPanel* p) { return p->text().split('\n'); }

    // None of them wider than the panel's inside, and no more of them than its height holds.
    static void checkFits(const TAnswerPanel* p)
    {
        const QFontMetrics metrics(p->font());
        const QRect inside = p->contentsRect();
        for (const QString& line : lines(p))
            QVERIFY2(metrics.horizontalAdvance(line) <= inside.width(), qPrintable(line));
        QVERIFY(lines(p).size() * metrics.lineSpacing() <= std::max(inside.height(), metrics.lineSpacing()));
    }

    void loadQuiz(const std::string& text)
    {
        const std::string path = home->scratch.file("long.zeb");
        WriteBytes(path, text);
        QueueDrawsInFileOrder(*random); // the first question, its answers in file order
        form->LoadQuizFile(path);
        QVERIFY(form->QuizRunInProgress());
    }

private slots:
    void init()
    {
        home.emplace(MessageAnswer::Yes);
        form = std::make_unique<TmainForm>();
        auto source = std::make_unique<ScriptedRandomSource>();
        random = source.get();
        form->SetRandomSource(std::move(source));
        ShowMainWindow(*form);
    }

    void cleanup()
    {
        form->close();
        form.reset();
        home.reset();
    }

    void shortLongAndVeryLongAnswers()
    {
        const QString longAnswer = words(16, "wrapping");
        const QString veryLong = words(300, "elided");
        loadQuiz("Which one?\n3\nYes\n" + longAnswer.toStdString() + "\n" + veryLong.toStdString() + "\n");
        const QFontMetrics metrics(panel(0)->font());
        QVERIFY2(panel(1)->contentsRect().height() >= 2 * metrics.lineSpacing(), "the panels hold two lines");

        // Positions and heights are those of any three-answer question.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(panel(i)->geometry(), QRect(7, 7 + 39 * i, 579, 39));

        QCOMPARE(panel(0)->text(), QString("    A) Yes"));
        QCOMPARE(panel(0)->toolTip(), QString("Yes"));
        QCOMPARE(panel(0)->accessibleName(), QString("Answer A: Yes"));

        // Wrapped whole at the spaces between words.
        checkFits(panel(1));
        const QStringList wrapped = lines(panel(1));
        QVERIFY2(wrapped.size() > 1, qPrintable(panel(1)->text()));
        QCOMPARE(wrapped.join(' '), "    B) " + longAnswer);
        QCOMPARE(panel(1)->toolTip(), longAnswer);
        QCOMPARE(panel(1)->accessibleName(), "Answer B: " + longAnswer);

        // Every line it has room for, the last one cut with the mark.
        checkFits(panel(2));
        const QStringList elided = lines(panel(2));
        QCOMPARE(elided.size(), panel(2)->contentsRect().height() / metrics.lineSpacing());
        QVERIFY(elided.last().endsWith(kEllipsis));
        QString shown = elided.join(' ');
        shown.chop(1);
        QVERIFY2(("    C) " + veryLong).startsWith(shown), qPrintable(shown));
        QVERIFY(shown.size() > 7 + 80);
        QCOMPARE(panel(2)->toolTip(), veryLong);
        QCOMPARE(panel(2)->accessibleName(), "Answer C: " + veryLong);

        // A wider window gives each line more room: the panels fit their captions again.
        form->resize(form->width() + 800, form->height());
        QTRY_COMPARE(panel(1)->width(), 579 + 800);
        QCOMPARE(lines(panel(1)), QStringList{"    B) " + longAnswer});
        checkFits(panel(2));
        const QStringList wider = lines(panel(2));
        QVERIFY(wider.last().endsWith(kEllipsis));
        QVERIFY(wider.join(' ').size() > shown.size());
    }

    void oneLinePanelsAndUnbrokenText()
    {
        // Six answers leave each panel one line; an answer without spaces still wraps (anywhere) or is cut.
        const QString unbroken = QString(400, 'x');
        loadQuiz("Six?\n6\n" + words(40, "long").toStdString() + "\n" + unbroken.toStdString() +
                 "\nc\nd\ne\nf\n");
        checkFits(panel(0));
        const QStringList first = lines(panel(0));
        QCOMPARE(first.size(), 1);
        QVERIFY(first[0].startsWith("    A) long1 long2"));
        QVERIFY(first[0].endsWith(kEllipsis));
        checkFits(panel(1));
        const QStringList second = lines(panel(1));
        QCOMPARE(second.size(), 1);
        QVERIFY(second[0].endsWith(kEllipsis));
        QCOMPARE(panel(1)->toolTip(), unbroken);
        QCOMPARE(panel(5)->text(), QString("    F) f"));
    }

    void fitTextToBoxEdges()
    {
        QFont font("Calibri");
        font.setPixelSize(13);
        const QFontMetrics metrics(font);
        // No room at all gives no more than one line; empty text stays empty.
        QVERIFY(!FitTextToBox("some words here", font, QSize(0, 0)).contains('\n'));
        QCOMPARE(FitTextToBox("", font, QSize(100, 40)), QString());
        // Exactly one more line than fits: the last shown line takes the mark.
        const QString text = "aaaa bbbb cccc";
        const QFontMetricsF exact(font);
        int widest = 0;
        for (const char* word : {"aaaa", "bbbb", "cccc"})
            widest = std::max(widest, int(std::ceil(exact.horizontalAdvance(word))));
        QVERIFY(widest < exact.horizontalAdvance("aaaa bbbb"));
        const QSize box(widest, 2 * metrics.lineSpacing());
        const QStringList two = FitTextToBox(text, font, box).split('\n');
        QCOMPARE(two.size(), 2);
        QCOMPARE(two[0], QString("aaaa"));
        QVERIFY(two[1].endsWith(kEllipsis));
        QCOMPARE(FitTextToBox(text, font, QSize(box.width(), 3 * metrics.lineSpacing())), QString("aaaa\nbbbb\ncccc"));
    }
};

QTEST_MAIN(TestAnswerPanels)
#include "tst_answerpanels.moc"
