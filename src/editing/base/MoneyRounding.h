#pragma once

// Rounds to a multiple of 10^digits with halves going to the even neighbour: digits 1 gives
// tens, 3 thousands, 0 whole numbers, -1 one decimal. The value is scaled by an exact power of
// ten, so that a decimal half (2.5 thousands, 12.25 to one decimal) stays a half.
double RoundHalfEven(double value, int digits);
