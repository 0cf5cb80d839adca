// The menu commands with keyboard shortcuts: the keys they carry beside unchanged captions, and F1 in the
// window reaching the manual.
#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/UntMain.h"
#include "app/core/ProgramUnits.h"
#include "framework/fwkUtilities.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/OpenDocument.h"

class TestShortcuts : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<TmainForm> form;
    QList<QUrl> opened;
    QList<MessageBoxRequest> boxes;

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        qputenv("XDG_DATA_HOME", (home->path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home->path() + "/config").toUtf8());
        qputenv("PATH", (home->path() + "/no-tools").toUtf8()); // no desktop database tools run
        SetCommandLine(std::string(ZEB_BINARY_DIR) + "/marvoke-zeb", {});
        StartProgramUnits();
        opened.clear();
        boxes.clear();
        SetDocumentOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes << request;
            return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
        });
        form = std::make_unique<TmainForm>();
    }

    void cleanup()
    {
        form.reset();
        SetDocumentOpener({});
        SetMessageBoxHandler({});
        StopProgramUnits();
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
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F1);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].toLocalFile(), QString::fromStdString(GetAppFolder() + "Manual.pdf"));
        QVERIFY(boxes.isEmpty());
    }
};

QTEST_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
