// The file type association prompt (TfrmExtensionCheck) and the association check that uses it.
// The check itself (which entry holds the quiz type, writing ours) is Qt-free: framework/FileAssociation.h.
//
// How the main window uses them:
//   - create the prompt once, after the other windows:      frmExtensionCheck = new TfrmExtensionCheck(this);
//   - tmrExtensionCheck: a QTimer, interval 50 ms, not single-shot, stopped at creation;
//   - first activation:     if (ExtensionCheckWantedAtStart()) tmrExtensionCheck->start();
//   - "&Check File Extensions" (CheckFileExtensions1Click):    tmrExtensionCheck->start();
//   - tmrExtensionCheckTimer (the timer's timeout):
//         if (!frmExtensionCheck) return;     // not created yet: try again on the next tick
//         tmrExtensionCheck->stop();          // one check per enabling (the prompt runs its own loop)
//         WriteSettingsOrReport(this, [this] { RunExtensionCheck(*frmExtensionCheck); });
// RunExtensionCheck reports nothing; only a refused settings write (IniWriteError from WriteIniBool)
// leaves it, before anything is associated, for the caller to show (framework/qt/SettingsWriteReport.h).
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TfrmExtensionCheck : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExtensionCheck(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QCheckBox* chkAlways;
    QPushButton* btnYes;
    QPushButton* btnNo;

private:
    void FormCreate();
};

// "Extension" / "Check": whether the main window's first activation starts the check.
bool ExtensionCheckWantedAtStart();

// The check: registers the quiz type (with the program's icon) silently when nothing holds it, when our
// desktop entry no longer starts this program (deleted, or the program moved), or when a copy of it in
// the home folder hides the installed one; does nothing when our entry is the default and starts this
// program; and otherwise asks with the prompt (modal), stores the box in "Extension" / "Check" whatever
// the answer, and registers only on Yes. Every association failure is silent.
void RunExtensionCheck(TfrmExtensionCheck& prompt);
