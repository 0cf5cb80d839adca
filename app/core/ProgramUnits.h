// Starts and stops the framework units in the one order the program relies on: the log first, so every
// registration reaches it, and the recent file list last. Tests of whole windows use the same pair.
#pragma once

void StartProgramUnits();
void StopProgramUnits();
