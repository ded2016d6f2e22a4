#pragma once
// The spin step of the position dialogs: the spin starts from the value as
// the edit holds it (in tenths, truncated toward zero, clamped to the spin's
// range), moves by the press and the result is kept within the value's
// limits.
#include <string>

#include "platform/ui/Controls.h"

double PositionSpinStep(CSpinButtonCtrl& spin, double value, int delta, double lower, double upper);

// Keeps the spin's position on the edit's text (tenths, clamped to the
// range) so that an arrow pressed after typing starts from the typed value
// and is not lost at a range end the old position sat on. A text that is no
// number leaves the position alone.
void FollowTypedValue(CSpinButtonCtrl& spin, const std::string& text);
