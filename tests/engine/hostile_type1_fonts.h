// Type 1 fonts whose characters run far more code than they draw, generated at any size: the
// decoder's cost tests and the decoding benchmark read them.
#pragma once

#include <string>

namespace zen_test {

// How often each character calls the Subr that calls all the others.
enum class hostile_calls { five_times, once };

// A font (PFA with a binary eexec part) of units Subrs of 400 one-byte tokens each (numbers, and
// dotsection passed over), one more Subr that calls each of them once, and units characters that
// call that Subr as calls says and then draw a small square. 250 units make about 120 KB; the
// size grows with units.
std::string hostile_call_tree_font(int units, hostile_calls calls);

}  // namespace zen_test
