// Fonts whose characters run every Subr of the font: built from charstring bytes and encrypted here.
#include "tests/engine/hostile_type1_fonts.h"

#include "tests/support/charstring_assembler.h"

namespace zen_test {

namespace {

// Operator codes as the decoder numbers them (escape n as 32 + n).
constexpr int op_callsubr = 10;
constexpr int op_return = 11;
constexpr int op_hsbw = 13;
constexpr int op_endchar = 14;
constexpr int op_rlineto = 5;
constexpr int op_rmoveto = 21;
constexpr int op_closepath = 9;
constexpr int op_dotsection = 32 + 0;
constexpr int op_seac = 32 + 6;
constexpr int op_callothersubr = 32 + 16;
constexpr int op_hstem = 1;
constexpr int op_vstem = 3;
constexpr int op_pop = 32 + 17;
constexpr int op_div = 32 + 12;
constexpr int op_setcurrentpoint = 32 + 33;
// The points of the decoder's point store.
constexpr int point_store_points = 30000;
// Fan-out 2, depth 14: 16,384 leaves.
constexpr int complaint_tree_depth = 14;
// A Subr of 400 tokens: four runs of 99 one-byte numbers, each ended by an operator passed over.
constexpr int runs_per_subr = 4;
constexpr int numbers_per_run = 99;

// The part before the encrypted section; binary_pfa receives it apart from the private text.
const std::string clear_text = "%!PS-AdobeFont-1.0: ZenHostile-CallTree 001\n/FontName /ZenHostile-CallTree def\n"
                               "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
                               "/FontBBox {0 0 600 600} readonly def\n";
// Defines the RD, ND and NP that the Subrs and CharStrings entries below use, so it has to come
// before them.
const std::string private_head =
    "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
    "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/BlueValues [0 0] def\n";
const std::string private_tail = "end\nend\nreadonly put\nnoaccess put\nmark currentfile closefile\n";

// Costs the decoder 401 tokens and draws nothing: 396 numbers, 4 dotsections and the return. The
// modulo keeps values within 0 to 99, which a charstring stores in one byte each, and number
// shifts the sequence so that neighbouring Subrs differ.
std::string filler_subr(int number)
{
    std::string plain;
    for (int run = 0; run < runs_per_subr; ++run) {
        for (int i = 0; i < numbers_per_run; ++i)
            plain += cs_number((number + run + i) % 100);
        plain += cs_op(op_dotsection);
    }
    return plain + cs_op(op_return);
}

// Moves by (100, 100) and draws three sides; closepath supplies the fourth. From the origin the
// corners are (100, 100), (200, 100), (200, 200) and (100, 200).
std::string square()
{
    return cs_number(100) + cs_number(100) + cs_op(op_rmoveto) + cs_number(100) + cs_number(0) + cs_op(op_rlineto) +
           cs_number(0) + cs_number(100) + cs_op(op_rlineto) + cs_number(-100) + cs_number(0) + cs_op(op_rlineto) +
           cs_op(op_closepath);
}

}  // namespace

// Subrs 0 to units - 1 are fillers and Subr units calls each of them once. With 250 units one call
// of it runs 250 * 401 + 501 = 100,751 tokens. As there are also units characters, the file grows
// linearly with units but the work to decode it grows with the square. For through_seac units must
// be at least 2, since /A and /acute are written regardless of the declared count.
std::string hostile_call_tree_font(int units, hostile_calls calls)
{
    std::string subrs = "/Subrs " + std::to_string(units + 1) + " array\n";
    std::string caller;
    // Each pass stores one filler and adds its call to the caller, which therefore covers exactly
    // the Subrs written.
    for (int n = 0; n < units; ++n) {
        subrs += rd_entry("dup " + std::to_string(n) + " ", filler_subr(n), " NP\n");
        caller += cs_number(n) + cs_op(op_callsubr);
    }
    subrs += rd_entry("dup " + std::to_string(units) + " ", caller + cs_op(op_return), " NP\n") + "ND\n";

    // Builds a character that runs the whole tree call_count times and only then draws, so its
    // square appears only if decoding gets through the calls.
    const auto calling = [units](int call_count) {
        std::string glyph = cs_number(0) + cs_number(600) + cs_op(op_hsbw);
        for (int i = 0; i < call_count; ++i)
            glyph += cs_number(units) + cs_op(op_callsubr);
        return glyph + square() + cs_op(op_endchar);
    };
    std::string charstrings = "2 index /CharStrings " + std::to_string(units) + " dict dup begin\n";
    // Shared by both loops below, so that the characters written add up to the declared number.
    int n = 0;
    if (calls == hostile_calls::through_seac) {
        // StandardEncoding 65 and 194.
        charstrings += rd_entry("/A ", calling(5), " ND\n") + rd_entry("/acute ", calling(1), " ND\n");
        // The seac operands are side bearing 0, accent offset (100, 80), base code 65 and accent
        // code 194. A composite of a few bytes thus leads to six runs of the tree: five through /A
        // and one through /acute.
        const std::string composite = cs_number(0) + cs_number(600) + cs_op(op_hsbw) + cs_number(0) + cs_number(100) +
                                      cs_number(80) + cs_number(65) + cs_number(194) + cs_op(op_seac);
        for (n = 2; n < units; ++n)
            charstrings += rd_entry("/g" + std::to_string(n) + " ", composite, " ND\n");
    }
    const std::string glyph = calling(calls == hostile_calls::five_times ? 5 : 1);
    // After the seac branch n already equals units and this adds nothing; otherwise it writes all
    // the characters, /g0 onwards.
    for (; n < units; ++n)
        charstrings += rd_entry("/g" + std::to_string(n) + " ", glyph, " ND\n");
    return binary_pfa(clear_text, private_head + subrs + charstrings + private_tail);
}

// Many small composites share one very costly base. base_bytes sets the least length of the base's
// plain charstring and so varies its size without changing what it executes.
std::string hostile_composite_font(int composites, int base_bytes)
{
    constexpr int units = 250;
    std::string subrs = "/Subrs " + std::to_string(units + 1) + " array\n";
    std::string caller;
    for (int n = 0; n < units; ++n) {
        subrs += rd_entry("dup " + std::to_string(n) + " ", filler_subr(n), " NP\n");
        caller += cs_number(n) + cs_op(op_callsubr);
    }
    subrs += rd_entry("dup " + std::to_string(units) + " ", caller + cs_op(op_return), " NP\n") + "ND\n";
    // The base calls the tree until its credit runs out; its bytes behind endchar only earn.
    std::string base = cs_number(0) + cs_number(600) + cs_op(op_hsbw);
    for (int i = 0; i < 1000; ++i)
        base += cs_number(units) + cs_op(op_callsubr);
    base += cs_op(op_endchar);
    // The test also keeps the unsigned subtraction from wrapping when the base is already longer.
    // Byte 139 encodes the number 0.
    if (static_cast<int>(base.size()) < base_bytes)
        base += std::string(static_cast<std::size_t>(base_bytes) - base.size(), static_cast<char>(139));
    // The accent calls no Subr, so the cost of a composite comes from its base.
    const std::string accent = cs_number(0) + cs_number(300) + cs_op(op_hsbw) + square() + cs_op(op_endchar);
    const std::string composite = cs_number(0) + cs_number(600) + cs_op(op_hsbw) + cs_number(0) + cs_number(100) +
                                  cs_number(80) + cs_number(65) + cs_number(194) + cs_op(op_seac);
    // Two more than the composites, for /A and /acute.
    std::string charstrings = "2 index /CharStrings " + std::to_string(composites + 2) + " dict dup begin\n" +
                              rd_entry("/A ", base, " ND\n") + rd_entry("/acute ", accent, " ND\n");
    for (int n = 0; n < composites; ++n)
        charstrings += rd_entry("/g" + std::to_string(n) + " ", composite, " ND\n");
    return binary_pfa(clear_text, private_head + subrs + charstrings + private_tail);
}

// Every character fills the point store with lines at fractional coordinates and replaces its
// hints before each line. The contour is stored once, in Subr 7, so a further character adds only
// a few bytes to the font.
std::string hostile_costly_drawing_font(int characters)
{
    // Charstring numbers are integers, so a fraction needs div: half(3) pushes 3 and 2 and leaves
    // 1.5.
    const auto half = [](int twice) { return cs_number(twice) + cs_number(2) + cs_op(op_div); };
    const auto subr = [](int number, const std::string &plain) {
        return rd_entry("dup " + std::to_string(number) + " ", plain + cs_op(op_return), " NP\n");
    };
    // Subr 0 ends a flex and Subr 4 replaces hints, as fonts hold them; Subr 5 draws a line, Subr 6
    // replaces the hints with two stems and draws a line; Subr 7 holds the whole contour.
    std::string subrs = "/Subrs 8 array\n";
    subrs += subr(0, cs_number(3) + cs_number(0) + cs_op(op_callothersubr) + cs_op(op_pop) + cs_op(op_pop) +
                         cs_op(op_setcurrentpoint));
    subrs += subr(1, cs_number(0) + cs_number(1) + cs_op(op_callothersubr));
    subrs += subr(2, cs_number(0) + cs_number(2) + cs_op(op_callothersubr));
    subrs += subr(3, "");
    // Hands Subr number 3 to othersubr 3, pops the number that comes back and calls that Subr.
    // Subr 3 is a bare return, so the new stems come from Subr 6 after this call.
    subrs += subr(4, cs_number(3) + cs_number(1) + cs_number(3) + cs_op(op_callothersubr) + cs_op(op_pop) +
                         cs_op(op_callsubr));
    subrs += subr(5, half(3) + half(1) + cs_op(op_rlineto));
    // Subr 4 has to run first, so that the stems declared next belong to the new hint set. They
    // are 0.5 with width 20.5 and 2.5 with width 40.5; Subr 5 then draws by (1.5, 0.5).
    subrs += subr(6, cs_number(4) + cs_op(op_callsubr) + half(1) + half(41) + cs_op(op_hstem) + half(5) + half(81) +
                         cs_op(op_vstem) + cs_number(5) + cs_op(op_callsubr));
    std::string contour = cs_number(0) + cs_number(0) + cs_op(op_rmoveto);
    // The moveto and the closepath each take a point too, so 29,998 lines bring the contour to
    // exactly 30,000 points. One more line would exceed the store.
    for (int i = 0; i < point_store_points - 2; ++i) contour += cs_number(6) + cs_op(op_callsubr);
    subrs += subr(7, contour + cs_op(op_closepath)) + "ND\n";
    const std::string glyph =
        cs_number(0) + cs_number(600) + cs_op(op_hsbw) + cs_number(7) + cs_op(op_callsubr) + cs_op(op_endchar);
    std::string charstrings = "2 index /CharStrings " + std::to_string(characters) + " dict dup begin\n";
    for (int n = 0; n < characters; ++n)
        charstrings += rd_entry("/g" + std::to_string(n) + " ", glyph, " ND\n");
    return binary_pfa(clear_text, private_head + subrs + charstrings + private_tail);
}

// One call of Subr 0 makes 32,767 Subr calls in all, 16,384 of them to the leaf, and each
// character repeats this for a few bytes of its own.
std::string hostile_stem_complaint_font(int characters)
{
    // Subr k calls Subr k + 1 twice; the last one asks othersubr 3 for the stems of Subr 9999.
    std::string subrs = "/Subrs " + std::to_string(complaint_tree_depth + 1) + " array\n";
    for (int k = 0; k < complaint_tree_depth; ++k) {
        const std::string next = cs_number(k + 1) + cs_op(op_callsubr);
        subrs += rd_entry("dup " + std::to_string(k) + " ", next + next + cs_op(op_return), " NP\n");
    }
    // The table holds only Subrs 0 to 14, so number 9999 has no entry and every leaf call asks for
    // stems that do not exist.
    const std::string leaf =
        cs_number(9999) + cs_number(1) + cs_number(3) + cs_op(op_callothersubr) + cs_op(op_return);
    subrs += rd_entry("dup " + std::to_string(complaint_tree_depth) + " ", leaf, " NP\n") + "ND\n";
    // The square follows the tree, so the character still has an outline once the calls are done.
    const std::string glyph = cs_number(0) + cs_number(600) + cs_op(op_hsbw) + cs_number(0) + cs_op(op_callsubr) +
                              square() + cs_op(op_endchar);
    std::string charstrings = "2 index /CharStrings " + std::to_string(characters) + " dict dup begin\n";
    for (int n = 0; n < characters; ++n)
        charstrings += rd_entry("/g" + std::to_string(n) + " ", glyph, " ND\n");
    return binary_pfa(clear_text, private_head + subrs + charstrings + private_tail);
}

}  // namespace zen_test
