// The menu commands with keyboard shortcuts: the keys they carry beside unchanged captions, F1 in the
// window reaching the manual, and the answer keys with and without Shift.
#include <QAction>
#include <QLabel>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "app/AnswerPanel.h"
#include "app/UntMain.h"
#include "framework/fwkUtilities.h"
#include "support/qt/main_window_fixture.h"

// Drives the main window's actions and key handling through real key events and checks the visible
// results. Before each test function or data row, a scratch home and then a new window are built,
// and both are torn down in reverse order afterwards. The shortcut test reads the actions
// directly. The other two show the window and wait until it is active before sending a key, then
// judge by the documents and message boxes the home recorded or by the counts in the status
// panels.
class TestShortcuts : public QObject {
    Q_OBJECT

    std::optional<WindowTestHome> home;
    std::unique_ptr<TmainForm> form;

private slots:
    void init()
    {
        home.emplace();
        form = std::make_unique<TmainForm>();
    }

    void cleanup()
    {
        // The window goes first, so its destructor still runs with the home in place.
        form.reset();
        home.reset();
    }

    void actionsCarryTheirKeys()
    {
        // An empty key sequence asserts that the command has no shortcut. Captions are compared
        // whole, ampersand included, so key text added to a caption would fail.
        const struct {
            QAction* action;
            const char* caption;
            QKeySequence key;
        } cases[] = {
            {form->OpenQuiz1, "&Open Quiz...", QKeySequence("Ctrl+O")},
            {form->Exit1, "E&xit", QKeySequence("Ctrl+Q")},
            {form->Manual1, "&Manual...", QKeySequence("F1")},
            {form->Performance1, "Performance...", QKeySequence()},
            {form->About1, "&About...", QKeySequence()},
        };
        for (const auto& c : cases) {
            QCOMPARE(c.action->text(), QString(c.caption));
            QCOMPARE(c.action->shortcut(), c.key);
        }
    }

    void f1OpensTheManual()
    {
        WriteBytes(GetAppFolder() + "Manual.pdf", "%PDF-1.4\n");
        form->show();
        // Qt matches window shortcuts only in the active window, so being shown is not enough.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F1);
        QCOMPARE(home->opened.size(), 1);
        QCOMPARE(home->opened[0].toLocalFile(), QString::fromStdString(GetAppFolder() + "Manual.pdf"));
        QVERIFY(home->boxes.isEmpty());
    }

    void answerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("panel"); // the panel the key answers with, -1 for none
        QTest::newRow("A") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
        QTest::newRow("Shift+A") << int(Qt::Key_A) << int(Qt::ShiftModifier) << 0;
        QTest::newRow("Shift+C") << int(Qt::Key_C) << int(Qt::ShiftModifier) << 2;
        QTest::newRow("Shift+F") << int(Qt::Key_F) << int(Qt::ShiftModifier) << 5;
        // Digits count from one and panels from zero, so 6 expects panel 5, the same as F.
        QTest::newRow("keypad 6") << int(Qt::Key_6) << int(Qt::KeypadModifier) << 5;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << -1;
        QTest::newRow("Shift+G") << int(Qt::Key_G) << int(Qt::ShiftModifier) << -1;
    }

    void answerKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, panel);
        std::string quiz = "Which letter comes first?\r\n6\r\n";
        for (const char* answer : {"A", "B", "C", "D", "E", "F"})
            quiz += std::string(answer) + "\r\n";
        const std::string path = home->scratch.file("letters.zeb");
        WriteBytes(path, quiz);
        ShowMainWindow(*form);
        form->LoadQuizFile(path);
        QVERIFY(home->boxes.isEmpty());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Read before the key is sent, so it describes the panel as it stood when answered.
        const int32_t tag = panel >= 0 ? form->pnlAnswer[size_t(panel)]->tag : -1;

        QTest::keyClick(form.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const QString correct = form->statusPanels[1]->text();
        const QString incorrect = form->statusPanels[2]->text();
        // For Shift+C, panel 2 with tag 1 must give "Correct: 1" and "Incorrect: 0", and tag 0 the
        // reverse. For Ctrl+A the tag is -1, so both counts must stay at 0.
        QCOMPARE(correct, QString(tag == 1 ? "Correct: 1" : "Correct: 0"));
        QCOMPARE(incorrect, QString(tag == 0 ? "Incorrect: 1" : "Incorrect: 0"));
    }
};

QTEST_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
