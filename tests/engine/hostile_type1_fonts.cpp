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
// A Subr of 400 tokens: four runs of 99 one-byte numbers, each ended by an operator passed over.
constexpr int runs_per_subr = 4;
constexpr int numbers_per_run = 99;

const std::string clear_text = "%!PS-AdobeFont-1.0: ZenHostile-CallTree 001\n/FontName /ZenHostile-CallTree def\n"
                               "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
                               "/FontBBox {0 0 600 600} readonly def\n";
const std::string private_head =
    "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
    "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/BlueValues [0 0] def\n";
const std::string private_tail = "end\nend\nreadonly put\nnoaccess put\nmark currentfile closefile\n";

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

std::string square()
{
    return cs_number(100) + cs_number(100) + cs_op(op_rmoveto) + cs_number(100) + cs_number(0) + cs_op(op_rlineto) +
           cs_number(0) + cs_number(100) + cs_op(op_rlineto) + cs_number(-100) + cs_number(0) + cs_op(op_rlineto) +
           cs_op(op_closepath);
}

}  // namespace

std::string hostile_call_tree_font(int units, hostile_calls calls)
{
    std::string subrs = "/Subrs " + std::to_string(units + 1) + " array\n";
    std::string caller;
    for (int n = 0; n < units; ++n) {
        subrs += rd_entry("dup " + std::to_string(n) + " ", filler_subr(n), " NP\n");
        caller += cs_number(n) + cs_op(op_callsubr);
    }
    subrs += rd_entry("dup " + std::to_string(units) + " ", caller + cs_op(op_return), " NP\n") + "ND\n";

    const int call_count = calls == hostile_calls::five_times ? 5 : 1;
    std::string glyph = cs_number(0) + cs_number(600) + cs_op(op_hsbw);
    for (int i = 0; i < call_count; ++i)
        glyph += cs_number(units) + cs_op(op_callsubr);
    glyph += square() + cs_op(op_endchar);
    std::string charstrings = "2 index /CharStrings " + std::to_string(units) + " dict dup begin\n";
    for (int n = 0; n < units; ++n)
        charstrings += rd_entry("/g" + std::to_string(n) + " ", glyph, " ND\n");
    return binary_pfa(clear_text, private_head + subrs + charstrings + private_tail);
}

}  // namespace zen_test
