#include "framework/qt/fwkIniLayout.h"

void LoadFormLayout(QWidget*) {}
void SaveFormLayout(QWidget*) {}
