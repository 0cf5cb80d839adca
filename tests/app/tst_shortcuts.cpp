// The menu commands with keyboard shortcuts: the keys they carry beside unchanged captions, and F1 in the
// window reaching the manual.
#include <QAction>
#include <QTest>
#include <memory>
#include <optional>

#include "app/UntMain.h"
#include "framework/fwkUtilities.h"
#include "support/qt/main_window_fixture.h"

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
        form.reset();
        home.reset();
    }

    void actionsCarryTheirKeys()
    {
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
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F1);
        QCOMPARE(home->opened.size(), 1);
        QCOMPARE(home->opened[0].toLocalFile(), QString::fromStdString(GetAppFolder() + "Manual.pdf"));
        QVERIFY(home->boxes.isEmpty());
    }
};

QTEST_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
