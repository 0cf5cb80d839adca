// Hands the File menu's recent-file commands and their separator to the recent file list: each
// command's data (its tag) becomes its position from 0, and the list shows and captions it from then on.
// The actions stay owned by their menu; a destroyed action is simply skipped.
#pragma once

class QAction;

void AddHistoryMenuItem(QAction* item);
void SetHistorySeparator(QAction* item);
