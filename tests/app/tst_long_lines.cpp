// A quiz with a huge question line and a huge referenced answer: the transcript shows a bounded start of
// each line, while the answers, the result lines and the recorded attempt use the whole quiz.
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <memory>
#include <optional>

#include "app/AnswerPanel.h"
#include "app/UntMain.h"
#include "app/UntRichEdit.h"
#include "app/core/RandomSource.h"
#include "framework/fwkUtilities.h"
#include "framework/qt/fwkScreenText.h"
#include "performance/core/PerformanceAppend.h"
#include "support/qt/main_window_fixture.h"

namespace {
constexpr qsizetype kShownLineBytes = 64 * 1024;
const QString kEllipsis(QChar(0x2026));

std::string words(size_t count, const std::string& word)
{
    std::string text;
    text.reserve(count * word.size());
    for (size_t i = 0; i < count; ++i)
        text += word;
    return text;
}
} // namespace

class TestLongLines : public QObject {
    Q_OBJECT

    std::optional<WindowTestHome> home;
    std::unique_ptr<TmainForm> form;

    QString transcriptLine(int n) const { return form->edtQuestions->document()->findBlockByNumber(n).text(); }
    void click(int i)
    {
        QTest::mousePress(form->pnlAnswer[size_t(i)], Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(form->pnlAnswer[size_t(i)], Qt::LeftButton, {}, QPoint(3, 3));
    }

private slots:
    void init() { home.emplace(); }

    void cleanup()
    {
        form.reset();
        home.reset();
    }

    void hugeLinesShowTheirStartAndTheQuizRunsWhole()
    {
        // A question of 16.5 million bytes and an answer of 120 KB that the first one references: the
        // whole file is under 16 MiB.
        const std::string question = words(3300000, "word ");
        const std::string referenced = words(20000, "\xC3\xA9t\xC3\xA9 ");
        const std::string path = home->scratch.file("long.zeb");
        WriteBytes(path, question + "\r\n2\r\nYes\r\nNo\r\n\r\nWhich?\r\n3\r\n[Sub:2]\r\n" + referenced +
                             "\r\nOther\r\n");

        form = std::make_unique<TmainForm>();
        auto random = std::make_unique<ScriptedRandomSource>();
        QueueDrawsInFileOrder(*random);
        QueueDrawsInFileOrder(*random);
        form->SetRandomSource(std::move(random));
        ShowMainWindow(*form);
        form->LoadQuizFile(path);
        QVERIFY(home->boxes.isEmpty());
        QVERIFY(form->QuizRunInProgress());

        const QString shownQuestion = QString::fromStdString(("1) " + question).substr(0, kShownLineBytes));
        QCOMPARE(transcriptLine(0), shownQuestion + kEllipsis);
        QCOMPARE(form->pnlAnswer[0]->text(), QString("    A) Yes"));

        click(0);
        QCOMPARE(transcriptLine(1), QString("  Correct - Yes"));
        QCOMPARE(transcriptLine(3), QString("2) Which?"));
        QCOMPARE(form->pnlAnswer[0]->text(), QString("    A) B"));

        // The verbose form puts the referenced answer on a line of its own, cut within a character.
        click(0);
        QCOMPARE(transcriptLine(4), QString("  Correct - "));
        const QString shownAnswer = QString::fromStdString(referenced.substr(0, kShownLineBytes - 1));
        QCOMPARE(transcriptLine(5), shownAnswer + kEllipsis);
        QVERIFY(!form->QuizRunInProgress());
        QCOMPARE(ReadBytes(GetUserDataFolder() + "performance.dat"),
                 "long\r\n" + TodayPerformanceDateText() + "\r\n2\r\n0\r\n");
    }

    // An answer longer than a panel shows reads as the whole of it would: its first 10,000 characters
    // (one less where a surrogate pair would be split) and "…", in the reading of all its bytes.
    void hugeAnswersShowAsTheirWholeWould()
    {
        const std::string answers[] = {
            "a" + words(20000, "\xF0\x9F\x98\x80"),    // a pair across the cut
            words(20000, "\xC3\xA9") + "\xE9",           // UTF-8 but for its last byte
            words(15000, "\xE2\x82\xAC"),                // three bytes a character
            "Short",
        };
        const std::string path = home->scratch.file("answers.zeb");
        WriteBytes(path, "Which?\r\n4\r\n" + answers[0] + "\r\n" + answers[1] + "\r\n" + answers[2] + "\r\n" +
                             answers[3] + "\r\n");
        form = std::make_unique<TmainForm>();
        auto random = std::make_unique<ScriptedRandomSource>();
        QueueDrawsInFileOrder(*random);
        form->SetRandomSource(std::move(random));
        ShowMainWindow(*form);
        form->LoadQuizFile(path);
        QVERIFY(form->QuizRunInProgress());
        for (int p = 0; p < 4; ++p) {
            QString whole = ScreenText(answers[p]);
            if (whole.size() > 10000)
                whole = whole.left(whole.at(9999).isHighSurrogate() ? 9999 : 10000) + kEllipsis;
            QCOMPARE(form->pnlAnswer[size_t(p)]->toolTip(), whole);
        }
    }

    // The picture-link search walks the transcript character by character.
    void characterWalkAlongALongLine()
    {
        QTextEdit area;
        area.setPlainText(QString(200000, u'x') + u']');
        SetRichEdit(&area);
        QVERIFY(SetCharPos(0, 1));
        int steps = 0;
        for (QChar c = CurrentChar(); !c.isNull() && c != u']'; c = NextChar())
            ++steps;
        QCOMPARE(steps, 200000);
        // A changed document is read again.
        area.setPlainText("abc");
        QVERIFY(SetCharPos(0, 2));
        QCOMPARE(CurrentChar(), QChar(u'b'));
        SetRichEdit(nullptr);
    }
};

QTEST_MAIN(TestLongLines)
#include "tst_long_lines.moc"
