// Type 1 fonts whose characters run far more code than they draw, generated at any size: the
// decoder's cost tests and the decoding benchmark read them.
#pragma once

#include <string>

namespace zen_test {

// How often each character calls the Subr that calls all the others: five times or once in its
// own charstring, or through a seac whose base calls it five times and whose accent once.
enum class hostile_calls { five_times, once, through_seac };

// A font (PFA with a binary eexec part) of units Subrs of 400 one-byte tokens each (numbers, and
// dotsection passed over), one more Subr that calls each of them once, and units characters that
// call that Subr as calls says and then draw a small square (through_seac: the characters "A" and
// "acute" do, and every other is a seac of the two). 250 units make about 120 KB; the size grows
// with units.
std::string hostile_call_tree_font(int units, hostile_calls calls);

// A font of a base "A" of base_bytes bytes that calls the Subr tree of hostile_call_tree_font (of
// 250 units) and draws nothing, an accent "acute", and composites more characters that are
// seacs of the two: each composite earns for the base's bytes up to the cap on what an outline
// and a seac's parts earn, and runs that much code without drawing. The costliest character a
// font can hold per byte of its own.
std::string hostile_composite_font(int composites, int base_bytes);

// A font of characters that each fill the point store (30,000 points) the costliest way the format
// has: a Subr holding the contour calls, before every line, a Subr that replaces the hints through
// othersubr 3 (two hint groups) and states two stems, every coordinate and stem a quotient of div.
// Each character runs about 1.3 M tokens for 60,000 groups and 60,000 hints, from bytes of its own
// that do not grow with what it draws.
std::string hostile_costly_drawing_font(int characters);

// A font of characters each running a Subr tree of fan-out 2 and depth 14 whose 16,384 leaves call
// othersubr 3 on a Subr number the font has no stems of, with nothing drawn in between: each one
// makes hint replacement complain on the standard output.
std::string hostile_stem_complaint_font(int characters);

}  // namespace zen_test
