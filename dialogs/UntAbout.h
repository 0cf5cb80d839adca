// The about box (TaboutForm): icon, product name, legal notices, the maker's web address as a link
// with the "ABOUTFINGER" hand cursor, and the version.
//
// How the main window uses it: create it once, hidden, right after the main window
// (aboutForm = new TaboutForm(this);) and show it modally from "&About...": aboutForm->exec();
#pragma once

#include <QCursor>
#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

inline constexpr const char* kMakerWebAddress = "https://www.example.com/marvoke-zeb/";

class TaboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TaboutForm(QWidget* parent = nullptr);

    QFrame* Panel1; // the designed container
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label3;
    QLabel* Label4;
    QPlainTextEdit* mmoChanges;
    QPushButton* btnOK;

    void Label6Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
};

// The "ABOUTFINGER" cursor (a 32 x 32 pointing hand, hot spot 5, 0) decoded from the program's resources
// by our own cursor decoder, at the size a screen of this device pixel ratio shows a 32-pixel cursor; Qt's
// pointing hand while that decoder cannot read it.
QCursor LoadAboutFingerCursor(qreal ratio = 1.0);
