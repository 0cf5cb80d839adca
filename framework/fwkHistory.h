// The recent file list: the last four quiz files opened, kept in settings.ini and shown in the File menu.
#pragma once

void StartHistory();
void StopHistory();
