// Reviewing the missed questions in the real window: a run's wrong answers become the quiz's missed set,
// kept in the user data folder across a restart; a review asks only those, is not recorded in the
// history, and shrinks the set until the command has nothing left to review.
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <memory>
#include <optional>
#include <string>

#include "app/AnswerPanel.h"
#include "app/UntMain.h"
#include "app/core/ProgramUnits.h"
#include "framework/fwkUtilities.h"
#include "support/qt/main_window_fixture.h"

class TestReview : public QObject {
    Q_OBJECT

    std::optional<WindowTestHome> home;
    std::unique_ptr<TmainForm> form;
    std::string quizPath;

    // Every draw is 0: questions come in file order, the last one asked passed over once.
    void makeForm() { ShowNewMainWindow(form); }
    void restartProgram()
    {
        home->answers = {MessageAnswer::Yes};
        QVERIFY(form->close());
        form.reset();
        StopProgramUnits();
        StartProgramUnits();
        makeForm();
    }
    std::string shownQuestion() const
    {
        const quiz& q = form->currentQuiz;
        return std::string(QuestionLinesOf(q, q.questions.at(size_t(form->currentQuestion - 1))).text);
    }
    QString questionStatus() const { return form->statusPanels[0]->text(); }
    // Answers the question shown with its correct or a wrong answer; gives the question answered.
    std::string answer(bool right)
    {
        const std::string question = shownQuestion();
        for (TAnswerPanel* panel : form->pnlAnswer) {
            if (!panel->isHidden() && (panel->tag == 1) == right) {
                QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(3, 3));
                QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(3, 3));
                return question;
            }
        }
        qFatal("no panel to answer with");
    }
    std::string missedFile() const { return ReadBytes(GetUserDataFolder() + "missed.txt"); }
    std::string performanceFile() const { return ReadBytes(GetUserDataFolder() + "performance.dat"); }

private slots:
    void init()
    {
        home.emplace(MessageAnswer::No);
        quizPath = home->scratch.file("Capitals.zeb");
        std::string text;
        for (const char* country : {"France", "Spain", "Italy", "Peru", "Chile", "Japan"})
            text += std::string("What is the capital of ") + country + "?\r\n3\r\nright\r\nwrong\r\nNONE OF THE ABOVE\r\n\r\n";
        WriteBytes(quizPath, text);
    }

    void cleanup() { CloseMainWindowAndHome(form, home); }

    void reviewShrinksTheSetAcrossARestart()
    {
        makeForm();
        QVERIFY(!form->ReviewMissedQuestions1->isEnabled());
        form->LoadQuizFile(quizPath);
        QVERIFY(!form->ReviewMissedQuestions1->isEnabled());
        QVERIFY(form->reaskUntilCorrect);

        // Spain wrong with the option on, then right when it comes back; Peru wrong with the option off.
        QCOMPARE(answer(true), std::string("What is the capital of France?"));
        QCOMPARE(answer(false), std::string("What is the capital of Spain?"));
        QCOMPARE(answer(true), std::string("What is the capital of Italy?"));
        QCOMPARE(answer(true), std::string("What is the capital of Spain?"));
        form->AskQuestionsUntilCorrect1->trigger();
        QCOMPARE(answer(false), std::string("What is the capital of Peru?"));
        form->AskQuestionsUntilCorrect1->trigger();
        answer(true);
        answer(true);
        QVERIFY(form->edtQuestions->toPlainText().endsWith("Test Complete\nYou answered 5 out of 7 correctly.\n71.4%"));
        QCOMPARE(missedFile(), std::string("Marvoke ZEB missed questions\r\nQuiz: Capitals\r\n"
                                           "Question: What is the capital of Spain?\r\n"
                                           "Question: What is the capital of Peru?\r\n"));
        QVERIFY(form->ReviewMissedQuestions1->isEnabled());
        const std::string record = performanceFile();
        QVERIFY(record.ends_with("\r\n5\r\n2\r\n"));

        restartProgram();
        QVERIFY(!form->ReviewMissedQuestions1->isEnabled());
        form->LoadQuizFile(quizPath);
        QCOMPARE(questionStatus(), QString("Question: 1/6"));
        QVERIFY(form->ReviewMissedQuestions1->isEnabled());
        QCOMPARE(form->ReviewMissedQuestions1->shortcut(), QKeySequence("Ctrl+R"));

        // Leaving the normal run is confirmed as for opening a quiz.
        home->boxes.clear();
        home->answers = {MessageAnswer::Yes};
        QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(home->boxes.size(), 1);
        QCOMPARE(form->windowTitle(), QString("Marvoke ZEB - Capitals (review)"));
        QCOMPARE(questionStatus(), QString("Question: 1/2"));
        QVERIFY(form->edtQuestions->toPlainText().startsWith("1) What is the capital of Spain?"));
        QCOMPARE(form->pnlAnswer[2]->isHidden(), false);
        QVERIFY(form->pnlAnswer[2]->Caption().endsWith("NONE OF THE ABOVE"));

        QCOMPARE(answer(false), std::string("What is the capital of Spain?"));
        QCOMPARE(questionStatus(), QString("Question: 2/3"));
        QCOMPARE(answer(true), std::string("What is the capital of Peru?"));
        QCOMPARE(answer(true), std::string("What is the capital of Spain?"));
        QVERIFY(form->edtQuestions->toPlainText().endsWith("Test Complete\nYou answered 2 out of 3 correctly.\n66.7%"));
        QCOMPARE(performanceFile(), record);
        QCOMPARE(missedFile(), std::string("Marvoke ZEB missed questions\r\nQuiz: Capitals\r\n"
                                           "Question: What is the capital of Spain?\r\n"));

        // A second review answered right empties the set; nothing is left to review.
        home->boxes.clear();
        QVERIFY(form->ReviewMissedQuestions1->isEnabled());
        form->ReviewMissedQuestions1->trigger();
        QVERIFY(home->boxes.isEmpty());
        QCOMPARE(questionStatus(), QString("Question: 1/1"));
        QCOMPARE(answer(true), std::string("What is the capital of Spain?"));
        QCOMPARE(missedFile(), std::string("Marvoke ZEB missed questions\r\n"));
        QVERIFY(!form->ReviewMissedQuestions1->isEnabled());
        QCOMPARE(performanceFile(), record);

        // Opening the quiz again starts a normal run.
        form->LoadQuizFile(quizPath);
        QCOMPARE(form->windowTitle(), QString("Marvoke ZEB - Capitals"));
        QCOMPARE(questionStatus(), QString("Question: 1/6"));
    }

    // An unfinished run changes nothing; a run of another quiz keeps this quiz's set.
    void unfinishedRunsAndOtherQuizzesKeepTheSet()
    {
        makeForm();
        form->LoadQuizFile(quizPath);
        for (bool right : {false, true, true, true, true, true, true})
            answer(right);
        const std::string stored = missedFile();
        QVERIFY(stored.find("Question: What is the capital of France?") != std::string::npos);

        form->LoadQuizFile(quizPath);
        answer(false);
        home->answers = {MessageAnswer::Yes};
        const std::string other = home->scratch.file("Rivers.zeb");
        WriteBytes(other, "Longest river?\r\n2\r\nNile\r\nSeine\r\n");
        form->LoadQuizFile(other);
        QCOMPARE(missedFile(), stored);
        QVERIFY(!form->ReviewMissedQuestions1->isEnabled());
        answer(false);
        answer(true);
        QVERIFY(form->ReviewMissedQuestions1->isEnabled());
        QCOMPARE(missedFile(), stored + "Quiz: Rivers\r\nQuestion: Longest river?\r\n");
    }
};

QTEST_MAIN(TestReview)
#include "tst_review.moc"
