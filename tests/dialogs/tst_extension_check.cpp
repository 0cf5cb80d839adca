// The association prompt and the check, against a temporary home (XDG_DATA_HOME, XDG_CONFIG_HOME, the
// system data and config folders and the settings inside it) with no database tools on the PATH.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>

#include "dialogs/UntExtensionCheck.h"
#include "framework/fwkIni.h"
#include "framework/fwkUtilities.h"
#include "framework/FileAssociation.h"
#include "support/scratch_support.h"

namespace fs = std::filesystem;

namespace {
// The text/plain line has nothing to do with the quiz type: it is there to show that a
// registration changes one line and keeps the rest of the list.
const std::string kOtherDefault = "[Default Applications]\ntext/plain=ed.desktop\n"
                                  "application/x-marvoke-zeb=other-quiz-program.desktop\n";
} // namespace

// All tests share one scratch home. initTestCase builds it, init empties it before each test or
// data row, and the test then writes the lists and entries it needs, calls runCheck and compares
// the files left behind. A new test that writes to another folder must have init clear that folder
// too.
class TestExtensionCheck : public QObject {
    Q_OBJECT

    std::optional<ScratchHome> home;
    // Optional, so that initTestCase can set them once the home exists and cleanupTestCase can end
    // them before the home goes.
    std::optional<ScopedEnv> dataDirs, configDirs, currentDesktop, path;
    // data and config are the user's folders; system and systemConfig stand for the machine-wide
    // ones, which the check reads through XDG_DATA_DIRS and XDG_CONFIG_DIRS.
    fs::path data, config, system, systemConfig;

    fs::path mimeApps() const { return config / "mimeapps.list"; }
    fs::path desktopEntry() const { return data / "applications" / kQuizDesktopEntry; }
    // icon(48) gives icons/hicolor/48x48/apps/marvoke-zeb.png under the user's data folder.
    fs::path icon(int size) const
    {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        return data / "icons/hicolor" / folder / "apps/marvoke-zeb.png";
    }
    // The default differs from both "Yes" and "No", so a test can tell that nothing was stored
    // from either stored answer.
    std::string storedCheck() const { return ReadIniString("Extension", "Check", "(not stored)"); }

    // Runs the check; when the prompt shows, act() answers it. Returns whether it showed.
    bool runCheck(TfrmExtensionCheck& prompt, const std::function<void()>& act = {})
    {
        bool shown = false;
        // RunExtensionCheck does not return while the prompt is open, so the answer has to come
        // from the prompt's own event loop. The timer is queued first and fires there; when no
        // prompt opens, it fires in processEvents below, finds the prompt hidden and leaves shown
        // false.
        QTimer::singleShot(0, &prompt, [&] {
            if (!prompt.isVisible())
                return;
            shown = true;
            // Without an act the prompt is refused, as otherwise the check would wait for an
            // answer for ever.
            if (act)
                act();
            else
                prompt.reject();
        });
        RunExtensionCheck(prompt);
        // Uses up the timer when no prompt opened. Left pending, it would fire after this function
        // has returned, with references to a shown and an act that are gone, since the prompt it
        // is tied to outlives the call.
        QCoreApplication::processEvents();
        return shown;
    }

private slots:
    // Qt Test runs this once, before any data function or test. The variables are set before
    // StartUtilities and StartIni, so both start with the temporary folders in place.
    void initTestCase()
    {
        home.emplace();
        data = home->dataHome();
        config = home->configHome();
        system = home->root() / "system";
        systemConfig = home->root() / "etc";
        dataDirs.emplace("XDG_DATA_DIRS", system.string());
        configDirs.emplace("XDG_CONFIG_DIRS", systemConfig.string());
        // No desktop name, so that mimeapps.list alone decides; theDesktopsOwnListDecides sets one
        // for itself.
        currentDesktop.emplace("XDG_CURRENT_DESKTOP", std::nullopt);
        path.emplace("PATH", home->file("no-tools"));
        StartUtilities();
        StartIni();
    }

    // The reverse of initTestCase: the units stop while their folders still exist, and the home
    // goes last because the variables point into it.
    void cleanupTestCase()
    {
        StopIni();
        StopUtilities();
        path.reset();
        currentDesktop.reset();
        configDirs.reset();
        dataDirs.reset();
        home.reset();
    }

    // Runs before each data row as well as each plain test, and after the row's data function, so
    // files must be written in the test itself. A folder that does not exist is no error for
    // remove_all.
    void init()
    {
        fs::remove_all(config);
        fs::remove_all(data / "applications");
        fs::remove_all(data / "mime");
        fs::remove_all(data / "icons");
        fs::remove_all(system);
        fs::remove_all(systemConfig);
        std::error_code ignored;
        // The settings file holds "Check"; an answer kept from an earlier test would change the
        // box's first state and what storedCheck returns.
        fs::remove(IniFilePath(), ignored);
    }

    // The prompt is built but not shown. Texts and positions are compared exactly, down to the
    // blank at the end of Label1, so a change to the form needs the same change here. The buttons
    // leave a margin of 14 pixels on the right: 240 + 75 = 315 of 329.
    void promptAsDesigned()
    {
        TfrmExtensionCheck prompt;
        QCOMPARE(prompt.windowTitle(), QString("Marvoke ZEB"));
        QCOMPARE(prompt.size(), QSize(329, 153));
        QVERIFY(prompt.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(prompt.Label1->text(), QString("The .ZEB quiz file type is not currently associated with "));
        QCOMPARE(prompt.Label2->text(), QString("Marvoke ZEB.  Would you like to assoicate it now?"));
        QCOMPARE(prompt.Label3->text(), QString("Associating the file type will allow you to double-click"));
        QCOMPARE(prompt.Label4->text(), QString("on .ZEB files in Windows to open them immediately."));
        QCOMPARE(prompt.Label1->geometry(), QRect(16, 8, 298, 15));
        QCOMPARE(prompt.Label4->geometry(), QRect(16, 64, 283, 15));
        QCOMPARE(prompt.chkAlways->text(), QString("Always check on startup."));
        QCOMPARE(prompt.chkAlways->geometry(), QRect(16, 88, 169, 17));
        QVERIFY(prompt.chkAlways->isChecked()); // "Check" defaults to Yes
        QCOMPARE(prompt.btnYes->geometry(), QRect(152, 120, 75, 25));
        QCOMPARE(prompt.btnNo->geometry(), QRect(240, 120, 75, 25));
        QVERIFY(prompt.btnYes->isDefault());
    }

    // With no default in any list there is no other program to displace, so the check registers
    // without asking.
    void nothingDefinedRegistersSilently()
    {
        TfrmExtensionCheck prompt;
        QVERIFY(!runCheck(prompt));
        // Reads the state afresh from the folders, so it covers the list, the entry and the
        // program path together, not just the files written.
        QCOMPARE(ReadFileAssociation(FileAssociationFoldersFromEnvironment(), GetExecutablePath()),
                 FileAssociationState::Ours);
        QCOMPARE(ReadBytes(desktopEntry()), FileAssociationDesktopEntry(GetExecutablePath()));
        QVERIFY(fs::exists(data / "mime" / "packages" / kQuizMimePackage));
        // "Check" is written when a prompt is answered; here none was shown.
        QCOMPARE(storedCheck(), std::string("(not stored)"));
        // The menu entry's icon, the same pictures the build installs.
        const fs::path icons = fs::path(ZEB_SOURCE_DIR) / "resources/icons";
        QCOMPARE(ReadBytes(icon(48)), ReadBytes(icons / "marvoke-zeb-48.png"));
        QCOMPARE(ReadBytes(icon(256)), ReadBytes(icons / "marvoke-zeb-256.png"));
        // Two empty results would also compare equal above; this rules that out.
        QVERIFY(!ReadBytes(icon(48)).empty());
    }

    void oursStartingThisProgramDoesNothing_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("user's entry") << false;
        QTest::newRow("installed entry") << true;
    }

    // The default and an entry that starts this very executable are both in place, so the check
    // must write nothing, wherever the entry lies.
    void oursStartingThisProgramDoesNothing()
    {
        QFETCH(bool, installed);
        const std::string ours = "[Default Applications]\napplication/x-marvoke-zeb=marvoke-zeb.desktop\n";
        WriteBytes(mimeApps(), ours);
        WriteBytes((installed ? system : data) / "applications" / kQuizDesktopEntry,
                   FileAssociationDesktopEntry(GetExecutablePath()));
        TfrmExtensionCheck prompt;
        QVERIFY(!runCheck(prompt));
        QCOMPARE(ReadBytes(mimeApps()), ours);
        // In the "installed entry" row the entry was written under system, so the user's folder
        // must still have none; in the other row it is the one written above.
        QCOMPARE(fs::exists(desktopEntry()), !installed);
        QVERIFY(!fs::exists(data / "mime"));
        QVERIFY(!fs::exists(icon(48)));
        QCOMPARE(storedCheck(), std::string("(not stored)"));
    }

    // Our ID stays the default, but double-clicking would not start this program: repaired silently.
    void ourStaleEntryRegistersSilently_data()
    {
        QTest::addColumn<QString>("entry"); // the entry's program; empty: no entry
        QTest::newRow("entry deleted") << "";
        // The home can be used here because initTestCase runs before the data functions. Nothing
        // creates this path, while /bin/sh in the next row does exist: an entry is stale in both
        // cases.
        QTest::newRow("program moved") << QString::fromStdString(home->file("old/marvoke-zeb"));
        QTest::newRow("another program") << "/bin/sh";
    }

    void ourStaleEntryRegistersSilently()
    {
        QFETCH(QString, entry);
        WriteBytes(mimeApps(), "[Default Applications]\napplication/x-marvoke-zeb=marvoke-zeb.desktop\n");
        if (!entry.isEmpty())
            WriteBytes(desktopEntry(), FileAssociationDesktopEntry(entry.toStdString()));
        TfrmExtensionCheck prompt;
        QVERIFY(!runCheck(prompt));
        // The old entry is replaced whole by one for the running executable.
        QCOMPARE(ReadBytes(desktopEntry()), FileAssociationDesktopEntry(GetExecutablePath()));
        QCOMPARE(ReadFileAssociation(FileAssociationFoldersFromEnvironment(), GetExecutablePath()),
                 FileAssociationState::Ours);
        QVERIFY(fs::exists(data / "mime" / "packages" / kQuizMimePackage));
        QVERIFY(fs::exists(icon(256)));
        QCOMPARE(storedCheck(), std::string("(not stored)"));
    }

    // Desktop file IDs are case-sensitive: our name in other letters is another program's entry.
    void ourIdInOtherLettersAsks()
    {
        const std::string other = "[Default Applications]\napplication/x-marvoke-zeb=Marvoke-ZEB.DESKTOP\n";
        WriteBytes(mimeApps(), other);
        TfrmExtensionCheck prompt;
        QVERIFY(runCheck(prompt));
        // runCheck refused the prompt, so the list keeps the other ID byte for byte.
        QCOMPARE(ReadBytes(mimeApps()), other);
        QVERIFY(!fs::exists(desktopEntry()));
        // A refusal stores the box too, and the box was still ticked.
        QCOMPARE(storedCheck(), std::string("Yes"));
    }

    // registered follows from the answer alone and check from the box alone: "Yes, box cleared"
    // registers and still stores "No". Escape and the close box count as No.
    void anotherProgramsAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("clearBox");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("check");
        QTest::newRow("Yes") << "yes" << false << true << "Yes";
        QTest::newRow("Yes, box cleared") << "yes" << true << true << "No";
        QTest::newRow("Enter") << "enter" << false << true << "Yes";
        QTest::newRow("No") << "no" << false << false << "Yes";
        QTest::newRow("No, box cleared") << "no" << true << false << "No";
        QTest::newRow("Escape") << "escape" << false << false << "Yes";
        QTest::newRow("close box") << "close" << true << false << "No";
    }

    void anotherProgramsAsks()
    {
        QFETCH(QString, answer);
        QFETCH(bool, clearBox);
        QFETCH(bool, registered);
        QFETCH(QString, check);

        WriteBytes(mimeApps(), kOtherDefault);
        TfrmExtensionCheck prompt;
        const bool shown = runCheck(prompt, [&] {
            QCOMPARE(QApplication::activeModalWidget(), &prompt);
            if (clearBox)
                QTest::mouseClick(prompt.chkAlways, Qt::LeftButton);
            // Return works through btnYes being the default button, so that row expects the same
            // as a click on Yes.
            if (answer == "yes")
                QTest::mouseClick(prompt.btnYes, Qt::LeftButton);
            else if (answer == "enter")
                QTest::keyClick(&prompt, Qt::Key_Return);
            else if (answer == "no")
                QTest::mouseClick(prompt.btnNo, Qt::LeftButton);
            else if (answer == "escape")
                QTest::keyClick(&prompt, Qt::Key_Escape);
            else
                prompt.close();
        });
        QVERIFY(shown);
        QVERIFY(!prompt.isVisible());
        QCOMPARE(QString::fromStdString(storedCheck()), check);
        if (registered) {
            // Only the quiz type's line has changed; text/plain keeps its program and its place.
            QCOMPARE(ReadBytes(mimeApps()), std::string("[Default Applications]\ntext/plain=ed.desktop\n"
                                                       "application/x-marvoke-zeb=marvoke-zeb.desktop\n"));
            QVERIFY(fs::exists(desktopEntry()));
            QVERIFY(fs::exists(icon(48)));
        } else {
            QCOMPARE(ReadBytes(mimeApps()), kOtherDefault);
            QVERIFY(!fs::exists(desktopEntry()));
            QVERIFY(!fs::exists(data / "mime"));
        }
    }

    // A key with an empty value is not the same as no key: the latter registers silently, as
    // nothingDefinedRegistersSilently shows, while this one asks.
    void emptyValueAsks()
    {
        WriteBytes(mimeApps(), "[Default Applications]\napplication/x-marvoke-zeb=\n");
        TfrmExtensionCheck prompt;
        QVERIFY(runCheck(prompt));
    }

    // "Check" = No: the start does not check, the menu command still does, and its prompt shows the box
    // cleared; the box is not read again before later prompts of the same run.
    void checkSetToNoStillChecksFromTheMenu()
    {
        WriteIniBool("Extension", "Check", false);
        QVERIFY(!ExtensionCheckWantedAtStart());
        WriteBytes(mimeApps(), kOtherDefault);
        TfrmExtensionCheck prompt;
        // Starts as true, so that only a box really seen cleared can pass the check below.
        bool ticked = true;
        QVERIFY(runCheck(prompt, [&] {
            ticked = prompt.chkAlways->isChecked();
            QTest::mouseClick(prompt.btnNo, Qt::LeftButton);
        }));
        QVERIFY(!ticked);
        QCOMPARE(storedCheck(), std::string("No"));

        // Changes the setting behind the prompt's back. The same prompt object is used again and
        // still shows its box cleared, and answering it writes that state, so the stored value
        // goes from "Yes" back to "No".
        WriteIniBool("Extension", "Check", true);
        QVERIFY(ExtensionCheckWantedAtStart());
        QVERIFY(runCheck(prompt, [&] {
            ticked = prompt.chkAlways->isChecked();
            QTest::mouseClick(prompt.btnNo, Qt::LeftButton);
        }));
        QVERIFY(!ticked);
        QCOMPARE(storedCheck(), std::string("No"));
    }

    // Installed, the program's entry, MIME type and icons are the package's: the home gets only the
    // default, and a copy of the entry from an earlier check, which would hide the package's, goes.
    void installedProgramOnlySetsTheDefault_data()
    {
        QTest::addColumn<bool>("earlierCopy");
        QTest::newRow("first start") << false;
        QTest::newRow("copies of an earlier check") << true;
    }

    // Both rows must end alike: the default in the user's list, and no entry, MIME package or icon
    // in the user's folders. In the first row they were not there to begin with; in the second the
    // check has to remove them.
    void installedProgramOnlySetsTheDefault()
    {
        QFETCH(bool, earlierCopy);
        const std::string ours = "[Default Applications]\napplication/x-marvoke-zeb=marvoke-zeb.desktop\n";
        // An entry for this executable in a system data folder is what makes the program count as
        // installed.
        WriteBytes(system / "applications" / kQuizDesktopEntry, FileAssociationDesktopEntry(GetExecutablePath()));
        if (earlierCopy) {
            WriteBytes(mimeApps(), ours);
            WriteBytes(desktopEntry(), FileAssociationDesktopEntry(GetExecutablePath()));
            WriteBytes(data / "mime/packages" / kQuizMimePackage, FileAssociationMimePackage());
            WriteBytes(icon(48), ReadBytes(fs::path(ZEB_SOURCE_DIR) / "resources/icons/marvoke-zeb-48.png"));
        }
        TfrmExtensionCheck prompt;
        QVERIFY(!runCheck(prompt));
        QCOMPARE(ReadBytes(mimeApps()), ours);
        QVERIFY(!fs::exists(desktopEntry()));
        QVERIFY(!fs::exists(data / "mime/packages" / kQuizMimePackage));
        QVERIFY(!fs::exists(icon(48)));
        // The user's entry is gone, so this state can come only from the one under system.
        QCOMPARE(ReadFileAssociation(FileAssociationFoldersFromEnvironment(), GetExecutablePath()),
                 FileAssociationState::Ours);
        QCOMPARE(storedCheck(), std::string("(not stored)"));
    }

    // On KDE the desktop's own list is read before mimeapps.list: its default is another program's.
    void theDesktopsOwnListDecides()
    {
        // Lives until the end of this test, so that the second check below also runs as KDE and
        // later tests do not.
        const ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
        const fs::path kdeList = config / "kde-mimeapps.list";
        WriteBytes(kdeList, kOtherDefault);
        // This list and the entry below would be enough for a silent check on their own; the
        // prompt therefore shows that the KDE list was read first.
        WriteBytes(mimeApps(), "[Default Applications]\napplication/x-marvoke-zeb=marvoke-zeb.desktop\n");
        WriteBytes(desktopEntry(), FileAssociationDesktopEntry(GetExecutablePath()));
        TfrmExtensionCheck prompt;
        QVERIFY(runCheck(prompt, [&] { QTest::mouseClick(prompt.btnYes, Qt::LeftButton); }));
        // The new default goes into the list that decided. Written to mimeapps.list alone, it
        // would stay hidden behind the KDE list and the last check here would ask again.
        QCOMPARE(ReadBytes(kdeList), std::string("[Default Applications]\ntext/plain=ed.desktop\n"
                                                 "application/x-marvoke-zeb=marvoke-zeb.desktop\n"));
        QCOMPARE(ReadFileAssociation(FileAssociationFoldersFromEnvironment(), GetExecutablePath()),
                 FileAssociationState::Ours);
        QVERIFY(!runCheck(prompt));
    }

    // A default from the system's config folder counts when the user has no list, and refusing
    // must not create one for the user.
    void systemDefaultAsks()
    {
        WriteBytes(systemConfig / "mimeapps.list", kOtherDefault);
        TfrmExtensionCheck prompt;
        QVERIFY(runCheck(prompt));
        QVERIFY(!fs::exists(mimeApps()));
    }

    // A list that cannot be read is not taken for a missing one, which would register: the check
    // neither asks nor writes.
    void unreadableListEndsQuietly()
    {
        fs::create_directories(mimeApps()); // a folder where the list should be
        TfrmExtensionCheck prompt;
        QVERIFY(!runCheck(prompt));
        QVERIFY(!fs::exists(desktopEntry()));
        QCOMPARE(storedCheck(), std::string("(not stored)"));
    }
};

// Creates the QApplication that the prompt and runCheck's timer need, then runs the private slots
// in the order they are declared.
QTEST_MAIN(TestExtensionCheck)
#include "tst_extension_check.moc"
