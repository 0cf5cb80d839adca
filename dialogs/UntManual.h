// The Help menu's "&Manual...": opens Manual.pdf from the application folder with the desktop's PDF
// viewer, or tells the user it could not.
//
// How the main window uses it: Manual1Click() { OpenManual(this); }
#pragma once

class QWidget;

// Returns at once; the window keeps running while the desktop's opener decides. On failure shows
// "Unable to open "Manual.pdf".  ..." in a message box titled with the window's title at that moment
// (through ShowMessageBox); nothing when the window is gone by then.
void OpenManual(QWidget* mainWindow);
