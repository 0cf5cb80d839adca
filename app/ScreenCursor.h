// The one application-wide cursor that shows the busy hourglass and the hand over picture links. It holds
// a single shape, not a stack: setting the default shape ends whatever was shown before.
#pragma once

enum class ScreenCursor { Default, HourGlass, HandPoint };

void SetScreenCursor(ScreenCursor shape);
ScreenCursor GetScreenCursor();
