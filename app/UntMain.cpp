#include "app/UntMain.h"

TmainForm::TmainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("mainForm");
    setWindowTitle(appTitle);
    resize(605, 390);
}
