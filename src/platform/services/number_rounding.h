#pragma once
// Role "round": rounding to a number of decimal places, halves to the even neighbour (banker's
// rounding), so that sums of rounded amounts do not drift upward. The value is read as its 15
// significant decimal digits first, so a half is a half as written: 2.675 (stored as 2.67499999...)
// is a half and rounds to 2.68, 0.985 to 0.98.
#include "platform/export.h"

namespace tavrelle {

// Example: round_half_even(2.5) == 2; round_half_even(3.5) == 4; round_half_even(-2.5) == -2;
//          round_half_even(0.125, 2) == 0.12; round_half_even(1.765, 2) == 1.76; round_half_even(1.775, 2) == 1.78
TAVRELLE_PLATFORM_API double round_half_even(double value, int places = 0);

}  // namespace tavrelle
