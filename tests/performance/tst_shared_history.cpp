// The performance window's reset over a history it shares with another instance of the program, and over
// a history it may not write.
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "framework/fwkFile.h"
#include "framework/fwkIni.h"
#include "framework/fwkLog.h"
#include "framework/fwkUtilities.h"
#include "support/other_process.h"
#include "performance/UntPerformance.h"
#include "performance/core/PerformanceAppend.h"
#include "performance/core/PerformanceFile.h"
#include "platform/qt/MessageBox.h"
#include "support/qt/main_window_fixture.h"

namespace {
std::string Record(const std::string& name, const std::string& date, int correct, int incorrect)
{
    return name + "\r\n" + date + "\r\n" + std::to_string(correct) + "\r\n" + std::to_string(incorrect) + "\r\n";
}

std::string readHistory()
{
    std::string bytes;
    ReadWholeFile(PerformanceDataPath(), 1 << 20, bytes);
    return bytes;
}
} // namespace

class SharedHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        home.emplace(MessageAnswer::Yes);
        QVERIFY2(PerformanceDataPath().rfind(home->scratch.root().string(), 0) == 0, PerformanceDataPath().c_str());
    }

    void cleanupTestCase() { home.reset(); }

    void init()
    {
        std::error_code ignored;
        std::filesystem::remove(PerformanceDataPath(), ignored);
        home->boxes.clear();
        form = std::make_unique<TperformanceForm>();
        list = form->findChild<QListWidget*>("lbQuizzes");
        reset = form->findChild<QPushButton*>("btnReset");
        QVERIFY(list && reset);
    }

    void cleanup() { form.reset(); }

    // A is shown; meanwhile another instance finishes a quiz of B and one of a new quiz C, and one more of
    // A. Resetting A keeps what the other instance recorded of B and C.
    void resetKeepsAttemptsAnotherInstanceRecorded()
    {
        QVERIFY(ReplaceFile(PerformanceDataPath(), Record("A", "d1", 1, 0) + Record("B", "d2", 2, 0)));
        showForm();
        QCOMPARE(list->count(), 2);

        OtherProcess other([](OtherProcess&) {
            for (const char* name : {"B", "C", "A"})
                if (!RecordQuizAttempt(name, std::string(name) + ".zeb", 3, 1))
                    return 1;
            return 0;
        });
        QCOMPARE(other.finish(), 0);

        list->setCurrentRow(0);
        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(home->boxes.size(), size_t(1)); // the confirmation only
        const std::string today = TodayPerformanceDateText();
        QCOMPARE(readHistory(), Record("B", "d2", 2, 0) + Record("B", today, 3, 1) + Record("C", today, 3, 1));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("B"));

        form->hide();
        showForm();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QString("C"));
    }

    // A history the user made read-only is not reset, even by root; the window says so and shows what it
    // showed before.
    void readOnlyHistoryIsNotReset()
    {
        const std::string old = Record("A", "d1", 1, 0) + Record("B", "d2", 2, 0);
        QVERIFY(ReplaceFile(PerformanceDataPath(), old));
        QCOMPARE(::chmod(PerformanceDataPath().c_str(), 0444), 0);
        showForm();
        list->setCurrentRow(1);
        QTest::mouseClick(reset, Qt::LeftButton);

        QCOMPARE(home->boxes.size(), size_t(2));
        const MessageBoxRequest& report = home->boxes[1];
        QCOMPARE(report.caption, QString("Performance History"));
        QCOMPARE(report.text, QString("Unable to reset the performance history.  The file could not be written."));
        QCOMPARE(report.icon, MessageIcon::Information);
        QCOMPARE(report.buttons, MessageButtons::Ok);
        QCOMPARE(report.parent, form.get());

        QCOMPARE(readHistory(), old);
        QCOMPARE(form->QuizCount(), 2);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentRow(), 1);
        QVERIFY(reset->isEnabled());
    }

private:
    void showForm()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    std::optional<PerformanceTestHome> home;
    std::unique_ptr<TperformanceForm> form;
    QListWidget* list = nullptr;
    QPushButton* reset = nullptr;
};

QTEST_MAIN(SharedHistoryTest)
#include "tst_shared_history.moc"
