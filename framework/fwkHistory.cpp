#include "framework/fwkHistory.h"

void StartHistory() {}
void StopHistory() {}
