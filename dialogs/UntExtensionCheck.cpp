#include "dialogs/UntExtensionCheck.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "framework/qt/ScreenCursor.h"
#include "framework/qt/WindowFont.h"
#include "framework/fwkIni.h"
#include "framework/fwkUtilities.h"
#include "framework/FileAssociation.h"

namespace {
QLabel* designedLabel(QWidget* parent, const char* name, const char* text, QRect bounds)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(bounds);
    return label;
}

// The pictures the build installs into the icon theme, compiled in, so that a program that was never
// installed still gets its icon in the menu.
std::vector<FileAssociationIcon> programIcons()
{
    std::vector<FileAssociationIcon> icons;
    for (int size : {48, 256}) {
        QFile file(QStringLiteral(":/icons/marvoke-zeb-%1.png").arg(size));
        if (file.open(QIODevice::ReadOnly))
            icons.push_back({size, file.readAll().toStdString()});
    }
    return icons;
}
} // namespace

TfrmExtensionCheck::TfrmExtensionCheck(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("frmExtensionCheck");
    setWindowTitle("Marvoke ZEB");
    setFont(WindowFont());

    // The first label ends in a blank: the four read as one text broken over four lines.
    Label1 = designedLabel(this, "Label1", "The .ZEB quiz file type is not currently associated with ",
                           QRect(16, 8, 298, 15));
    Label2 = designedLabel(this, "Label2", "Marvoke ZEB.  Would you like to assoicate it now?",
                           QRect(16, 24, 266, 15));
    Label3 = designedLabel(this, "Label3", "Associating the file type will allow you to double-click",
                           QRect(16, 48, 295, 15));
    Label4 = designedLabel(this, "Label4", "on .ZEB files in Windows to open them immediately.",
                           QRect(16, 64, 283, 15));

    chkAlways = new QCheckBox("Always check on startup.", this);
    chkAlways->setObjectName("chkAlways");
    chkAlways->setGeometry(16, 88, 169, 17);

    btnYes = new QPushButton("Yes", this);
    btnYes->setObjectName("btnYes");
    btnYes->setGeometry(152, 120, 75, 25);
    btnYes->setDefault(true);
    connect(btnYes, &QPushButton::clicked, this, &QDialog::accept);

    // Escape, the close box and No all reject.
    btnNo = new QPushButton("No", this);
    btnNo->setObjectName("btnNo");
    btnNo->setGeometry(240, 120, 75, 25);
    btnNo->setAutoDefault(false);
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TfrmExtensionCheck::FormCreate()
{
    setFixedSize(329, 153);
    // Set once: later prompts of the same run show what the user left in the box.
    chkAlways->setChecked(ReadIniBool("Extension", "Check", true));
}

bool ExtensionCheckWantedAtStart() { return ReadIniBool("Extension", "Check", true); }

void RunExtensionCheck(TfrmExtensionCheck& prompt)
{
    const FileAssociationFolders folders = FileAssociationFoldersFromEnvironment();
    const std::string program = GetExecutablePath();
    bool write = true;
    switch (ReadFileAssociation(folders, program)) {
    case FileAssociationState::Missing:
    case FileAssociationState::Stale: // our entry deleted, or the program moved: repaired as if new
        break;
    case FileAssociationState::Ours:
        write = false;
        break;
    case FileAssociationState::Other: {
        const bool yes = prompt.exec() == QDialog::Accepted;
        WriteIniBool("Extension", "Check", prompt.chkAlways->isChecked());
        write = yes;
        break;
    }
    case FileAssociationState::Unreadable:
        return;
    }
    if (write) {
        // Refreshing the desktop's MIME database can take seconds.
        const BusyCursor busy;
        RegisterFileAssociation(folders, program, programIcons());
    }
}
