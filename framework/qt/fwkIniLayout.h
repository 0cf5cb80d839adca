// Saves and restores a window's placement in the settings section "Layout", keyed by the window's
// object name ("performanceForm X", ...). The desktop is the union of all screens. SaveFormLayout passes
// on the settings store's IniWriteError.
#pragma once

class QWidget;

void LoadFormLayout(QWidget* window);
void SaveFormLayout(QWidget* window);
