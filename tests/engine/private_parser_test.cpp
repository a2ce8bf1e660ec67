// Decrypting the eexec part and indexing Subrs and CharStrings, checked against t1disasm's reading
// of real fonts and against hand-made fonts for the damaged and unusual cases.
#include "tests/engine/engine_test_support.h"
#include "engine/t1_font_loader.h"
#include "engine/t1_private_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

using namespace zen_test;

namespace {

// Runs whole fonts through t1_load_file and t1_parse_private and checks the resulting tables of
// Subrs and characters. Real and hand-made fonts both enter through parse_bytes, whose Parsed
// keeps the decrypted buffer and the font together while a test reads the entries' data pointers.
// Expected values come from two sources: for real fonts, t1disasm's text, which disassemble()
// imitates from the parsed bytes; for the rest, strings that hand_font joins from subrs() and
// charstrings(). Those two take the declared count apart from the entries, so a test can make them
// disagree. The hexadecimal conversion is also called directly.
struct Parsed {
    int16_t status = -1;
    std::unique_ptr<uint8_t[]> data;
    size_t length = 0;
    t1_font font;
    // Built from the length, since decrypted data may hold NUL bytes at which a plain C string
    // would stop.
    std::string text() const { return std::string(reinterpret_cast<const char *>(data.get()), length); }
};

// Loads and parses as the run does (the last byte becomes NUL first).
std::unique_ptr<Parsed> parse_bytes(const std::string &bytes)
{
    auto parsed = std::make_unique<Parsed>();
    // Just points into bytes, which must therefore stay alive and unchanged until the load is
    // done.
    t1_source source;
    source.path = "";
    source.length = static_cast<uint32_t>(bytes.size());
    source.data = reinterpret_cast<const uint8_t *>(bytes.data());
    // A failed load leaves status at -1, so it cannot be taken for a parse that ended with 0.
    if (t1_load_file(source, parsed->data, parsed->length) != 0)
        return parsed;
    parsed->data[parsed->length - 1] = 0;
    parsed->status = t1_parse_private(parsed->data.get(), parsed->length, parsed->font);
    return parsed;
}

std::unique_ptr<Parsed> parse_file(const std::string &path) { return parse_bytes(read_file(path)); }

// Plain charstring bytes written the way t1disasm writes them: numbers, then the operator, one
// operator a line.
std::string disassemble(const uint8_t *data, int32_t length)
{
    // One-byte operators are keyed by their own value, two-byte ones (12 n) by 32 + n: 12 7 is 39,
    // sbw, and 12 33 is 65, setcurrentpoint. The offset keeps the two groups apart, as one-byte
    // operators stay below 32.
    static const std::map<int, std::string> ops = {
        {1, "hstem"}, {3, "vstem"}, {4, "vmoveto"}, {5, "rlineto"}, {6, "hlineto"}, {7, "vlineto"},
        {8, "rrcurveto"}, {9, "closepath"}, {10, "callsubr"}, {11, "return"}, {13, "hsbw"}, {14, "endchar"},
        {21, "rmoveto"}, {22, "hmoveto"}, {30, "vhcurveto"}, {31, "hvcurveto"}, {32, "dotsection"},
        {33, "vstem3"}, {34, "hstem3"}, {38, "seac"}, {39, "sbw"}, {44, "div"}, {48, "callothersubr"},
        {49, "pop"}, {65, "setcurrentpoint"}};
    std::string out;
    std::string line;
    for (int32_t i = 0; i < length; ++i) {
        int v = data[i];
        long number = 0;
        // One-byte numbers run from -107 (byte 32) to 107 (byte 246), with byte 139 as zero.
        if (v >= 32 && v <= 246) {
            number = v - 139;
        } else if (v >= 247 && v <= 250 && i + 1 < length) {
            // Continues where one byte ends: 247 0 is 108, and 250 255 is 3 * 256 + 255 + 108 =
            // 1131.
            number = (v - 247) * 256 + data[++i] + 108;
        } else if (v >= 251 && v <= 254 && i + 1 < length) {
            // The mirror image of the previous form: 251 0 is -108 and 254 255 is -1131.
            number = -(v - 251) * 256 - data[++i] - 108;
        } else if (v == 255 && i + 4 < length) {
            // Collected high byte first in an unsigned value, so that the shifts cannot overflow a
            // signed one. The cast afterwards brings the sign back: ff ff ff ff becomes -1.
            uint32_t u = 0;
            for (int k = 0; k < 4; ++k)
                u = (u << 8) | data[++i];
            number = static_cast<int32_t>(u);
        } else {
            // Reached by operators, and also by a number prefix whose remaining bytes are cut off,
            // because the length checks above turned it away. Such a byte is printed as "op" and
            // its value, for example op255, and nothing past the data is read.
            int code = v;
            if (v == 12 && i + 1 < length)
                code = 32 + data[++i];
            auto op = ops.find(code);
            line += op != ops.end() ? op->second : "op" + std::to_string(code);
            out += line + "\n";
            line.clear();
            continue;
        }
        // Numbers wait in line until an operator completes it.
        line += std::to_string(number) + " ";
    }
    // Numbers left over without an operator are still returned, so they show up as a difference
    // from t1disasm's text.
    return out + line;
}

// t1disasm's text of every Subrs entry ("dup N") and CharStrings entry ("/name"), tabs removed.
std::map<std::string, std::string> t1disasm_entries(const std::string &font, const TempDir &dir)
{
    std::map<std::string, std::string> entries;
    std::string out = dir.file("disasm.txt");
    // On failure the map is returned empty, which the comparing helper turns into a test failure.
    if (run_command("t1disasm " + shell_quote(font) + " " + shell_quote(out)) != 0)
        return entries;
    std::string key;
    std::string body;
    for (const std::string &raw : lines_of(read_file(out))) {
        std::string line = raw;
        // On a line of nothing but tabs the search gives npos, and erase then empties the line.
        line.erase(0, line.find_first_not_of('\t'));
        // An empty key means the loop is between entries; lines are collected only while a key is
        // set.
        if (key.empty()) {
            if (line.size() > 2 && line.compare(line.size() - 2, 2, " {") == 0 &&
                (line[0] == '/' || line.compare(0, 4, "dup ") == 0)) {
                // Drops the closing " {", so "dup 5 {" is stored under "dup 5", the form rebuilt
                // for the lookup further down.
                key = line.substr(0, line.size() - 2);
                body.clear();
            }
        } else if (line.size() >= 1 && line[0] == '}') {
            // Plain assignment, so a name that occurs twice ends with its later body.
            entries[key] = body;
            key.clear();
        } else {
            body += line + "\n";
        }
    }
    return entries;
}

// The two paths must hold the same font but may differ in container: t1disasm reads the first, the
// parser under test the second.
void expect_matches_t1disasm(const std::string &font_path, const std::string &parsed_path)
{
    SCOPED_TRACE(font_path);
    ASSERT_TRUE(file_exists(font_path)) << "missing font " << font_path;
    TempDir dir;
    auto entries = t1disasm_entries(font_path, dir);
    ASSERT_FALSE(entries.empty());
    auto parsed = parse_file(parsed_path);
    ASSERT_EQ(parsed->status, 0);
    const t1_font &font = parsed->font;

    // Counts the characters t1disasm found, leaving out names with a leading dot. Subr keys start
    // with "dup " and fail the first test.
    size_t named = 0;
    for (const auto &entry : entries)
        named += entry.first[0] == '/' && entry.first[1] != '.';
    EXPECT_EQ(static_cast<size_t>(font.stored_count), named);
    EXPECT_EQ(font.named_count, font.stored_count);  // .notdef is the only '.' name
    // The declared count includes .notdef, which is not stored, hence one more than stored_count.
    EXPECT_EQ(font.charstring_count, font.stored_count + 1);
    for (int i = 0; i < font.stored_count; ++i) {
        const t1_charstring_entry &e = font.charstrings[static_cast<size_t>(i)];
        auto it = entries.find(std::string("/") + e.name);
        // Fatal, because the next line dereferences the iterator.
        ASSERT_NE(it, entries.end()) << e.name;
        EXPECT_EQ(disassemble(e.data, e.length), it->second) << e.name;
        EXPECT_EQ(e.present, 1);
    }
    size_t subrs = 0;
    for (const auto &entry : entries)
        subrs += entry.first.compare(0, 4, "dup ") == 0;
    ASSERT_GE(font.subr_count, 3);
    // Runs over t1disasm's number of Subrs, not subr_count, which can include slots that the font
    // never filled. The lookup uses s.number because an entry's place in the table need not equal
    // its Subr number.
    for (size_t i = 0; i < subrs; ++i) {
        const t1_subr &s = font.subrs[i];
        auto it = entries.find("dup " + std::to_string(s.number));
        ASSERT_NE(it, entries.end()) << s.number;
        EXPECT_EQ(disassemble(s.data, s.length), it->second) << "Subr " << s.number;
    }
}

const std::string clear_text = "%!PS-AdobeFont-1.0: ZenHand 001\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n";
// Defines RD, ND and NP, the names the hand-made entries use. It sets no lenIV, so the default of
// 4 random bytes applies unless a test puts its own line after it.
const std::string private_head =
    "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
    "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n";
const std::string private_tail = "end\nend\nreadonly put\nnoaccess put\nmark currentfile closefile\n";
// A Subr of the single operator return, the shortest useful body.
const std::string ret = std::string(1, 11);
// Side bearing 0 and width 500 for hsbw, then endchar: a complete character that draws nothing.
const std::string glyph = cs_number(0) + cs_number(500) + cs_op(13) + cs_op(14);

// The count in the text and the number of entries are independent. The entries are numbered from 0
// up, so subrs(20001, 3) claims 20001 and supplies Subrs 0 to 2.
std::string subrs(int declared, int written)
{
    std::string text = "/Subrs " + std::to_string(declared) + " array\n";
    for (int i = 0; i < written; ++i)
        text += rd_entry("dup " + std::to_string(i) + " ", ret, " NP\n");
    return text + "ND\n";
}

// Adds no "end" of its own: the caller's entries have to bring it.
std::string charstrings(int declared, const std::string &entries)
{
    return "2 index /CharStrings " + std::to_string(declared) + " dict dup begin\n" + entries;
}

std::string hand_font(const std::string &subrs_text, const std::string &charstrings_text)
{
    return binary_pfa(clear_text, private_head + subrs_text + charstrings_text + private_tail);
}

}  // namespace

TEST(PrivateParser, RealFontsReadLikeT1disasm)
{
    TempDir dir;
    std::string nimbus = urw_font("NimbusSans-Regular.pfb");
    expect_matches_t1disasm(nimbus, nimbus);
    // The same font as a PFA must give the same tables, so t1disasm's reading of the PFB serves
    // both runs.
    std::string pfa = make_pfa(nimbus, dir);
    ASSERT_FALSE(pfa.empty());
    expect_matches_t1disasm(nimbus, pfa);
    for (const std::string &font : {texgyre_font("qhvr.pfb"), lmodern_font("lmr10.pfb"),
                                    urw_font("URWBookman-LightItalic.pfb")})
        expect_matches_t1disasm(font, font);
}

// CharStrings is a dictionary: a name defined twice (the gsfonts define Utilde and utilde twice) is
// one entry, in the place of its first definition, with its last definition's charstring; t1disasm's
// entries, kept by name, hold the last definition too.
TEST(PrivateParser, ANameDefinedTwiceIsOneEntryWithItsLastDefinition)
{
    for (const char *file : {"zen_duplicate_names.pfb", "zen_duplicate_names.pfa"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        const std::string font_path = built_font(file);
        auto entries = t1disasm_entries(font_path, dir);
        auto parsed = parse_file(font_path);
        ASSERT_EQ(parsed->status, 0);
        const t1_font &font = parsed->font;
        // The counts fit together: 7 less .notdef is 6 named, and less 2 redefinitions that leaves
        // the 4 entries stored.
        EXPECT_EQ(font.charstring_count, 7);
        EXPECT_EQ(font.named_count, 6);
        EXPECT_EQ(font.redefined_count, 2);
        std::vector<std::string> names;
        for (int i = 0; i < font.stored_count; ++i) {
            const t1_charstring_entry &e = font.charstrings[static_cast<size_t>(i)];
            names.emplace_back(e.name);
            auto it = entries.find(std::string("/") + e.name);
            ASSERT_NE(it, entries.end()) << e.name;
            EXPECT_EQ(disassemble(e.data, e.length), it->second) << e.name;
        }
        // Utilde keeps the first place although it is defined again later; putting it where its
        // last definition stands would change this order.
        EXPECT_EQ(names, (std::vector<std::string>{"Utilde", "A", "utilde", "B"}));
    }
}

TEST(PrivateParser, HexadecimalSectionKeepsItsTrailerAsText)
{
    TempDir dir;
    std::string pfa = make_pfa(urw_font("NimbusMonoPS-Regular.pfb"), dir);
    ASSERT_FALSE(pfa.empty());
    auto parsed = parse_file(pfa);
    ASSERT_EQ(parsed->status, 0);
    std::string text = parsed->text();
    // Found as digits, the 512 zeros were passed through as text; decoded as hexadecimal they
    // would have become 256 zero bytes.
    size_t trailer = text.find(std::string(512, '0') + "cleartomark");
    ASSERT_NE(trailer, std::string::npos);
    // The closefile that ends the section is followed by a CR.
    size_t closefile = text.rfind("closefile", trailer);
    ASSERT_NE(closefile, std::string::npos);
    // 9 is the length of "closefile", so this is the byte right after it.
    EXPECT_EQ(text[closefile + 9], '\r');
}

TEST(PrivateParser, HexToBinary)
{
    // The trailer of 512 zeros and cleartomark tells where the digits stop. Line breaks among the
    // zeros do not count against it and vanish from the output, but 256 zeros, or no trailer, make
    // the section bad hex. A section that is already binary passes unchanged.
    struct Case {
        const char *what;
        std::string input;
        int16_t status;
        std::string output;
    } cases[] = {
        {"digits, blanks and trailer", " \n0a1B 2c\r\n" + std::string(512, '0') + "\ncleartomark\n", 0,
         std::string("\x0a\x1b\x2c", 3) + std::string(512, '0') + "cleartomark\n"},
        {"zeros broken by line breaks", "ff" + std::string(256, '0') + "\n" + std::string(256, '0') + "cleartomark", 0,
         std::string("\xff") + std::string(512, '0') + "cleartomark"},
        {"binary section", std::string("\xd9\xd6oc;\x84", 6), 0, std::string("\xd9\xd6oc;\x84", 6)},
        {"only 256 zeros", "abcd" + std::string(256, '0') + "\ncleartomark\n", t1_parse_bad_hex, ""},
        {"invalid character", "abcd ef gx" + std::string(512, '0') + "cleartomark", t1_parse_bad_hex, ""},
        {"no trailer at all", "abcdef", t1_parse_bad_hex, ""},
    };
    for (const Case &c : cases) {
        // A copy, as the conversion writes its result over its input. The output fits because two
        // digits become one byte.
        std::string buffer = c.input;
        // A value no row can produce, so a conversion that reports success without setting the
        // length is noticed.
        size_t new_length = 12345;
        int16_t status =
            t1_hex_to_binary(reinterpret_cast<uint8_t *>(buffer.data()), buffer.size(), new_length);
        EXPECT_EQ(status, c.status) << c.what;
        if (status == 0) {
            EXPECT_EQ(buffer.substr(0, new_length), c.output) << c.what;
        }
    }
}

TEST(PrivateParser, HandMadeTables)
{
    std::string entries = rd_entry("/.notdef ", glyph, " ND\n") + rd_entry("/A ", glyph, " ND\n") +
                          rd_entry("/quoteright ", glyph + cs_op(14), " ND\n") + "end\n";
    auto parsed = parse_bytes(hand_font(subrs(2, 2), charstrings(3, entries)));
    ASSERT_EQ(parsed->status, 0);
    const t1_font &font = parsed->font;
    // Two Subrs are declared, yet the table has three slots. The last one has null data, so
    // readers of the table must check for null before using an entry.
    EXPECT_EQ(font.subr_count, 3);
    EXPECT_EQ(font.subrs[1].number, 1);
    // The single return byte is what remains once the four random bytes in front are taken off.
    EXPECT_EQ(font.subrs[1].length, 1);
    EXPECT_EQ(font.subrs[1].data[0], 11);
    EXPECT_EQ(font.subrs[2].data, nullptr);
    EXPECT_EQ(font.charstring_count, 3);
    EXPECT_EQ(font.named_count, 2);
    EXPECT_EQ(font.stored_count, 2);
    // .notdef comes first in the font but is not stored, which puts A at index 0.
    EXPECT_STREQ(font.charstrings[0].name, "A");
    EXPECT_EQ(font.charstrings[0].standard_code, 65);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(font.charstrings[0].data),
                          static_cast<size_t>(font.charstrings[0].length)),
              glyph);
    EXPECT_STREQ(font.charstrings[1].name, "quoteright");
    // Adobe's standard encoding has quoteright at 39, the place where ASCII has the straight
    // quote.
    EXPECT_EQ(font.charstrings[1].standard_code, 39);
    // One operator longer than A, which shows that each entry has its own length.
    EXPECT_EQ(font.charstrings[1].length, static_cast<int32_t>(glyph.size()) + 1);
}

TEST(PrivateParser, LengthsAndNames)
{
    std::string long_name(100, 'n');
    // The fourth argument of rd_entry replaces the length written in front of RD, so the text can
    // contradict the data. 3 is refused because it does not even cover the four random bytes.
    struct Case {
        const char *what;
        std::string entries;
        int16_t status;
        std::string first_name;
    } cases[] = {
        // A one-byte charstring: "5 RD".
        {"single-digit length", rd_entry("/e ", std::string(1, 14), " ND\n"), 0, "e"},
        {"name cut to 79", rd_entry("/" + long_name + " ", glyph, " ND\n"), 0, long_name.substr(0, 79)},
        {"negative length", rd_entry("/A ", glyph, " ND\n", "-9"), t1_parse_bad_length, ""},
        {"length below 4", rd_entry("/A ", glyph, " ND\n", "3"), t1_parse_bad_length, ""},
        {"length past the end", rd_entry("/A ", glyph, " ND\n", "99999"), t1_parse_bad_length, ""},
        {"no length", "/A  RD xxxxxxxx ND\n", t1_parse_bad_length, ""},
        {"no number", "/A x RD xxxxxxxx ND\n", t1_parse_bad_length, ""},
        {"more entries than declared", rd_entry("/A ", glyph, " ND\n") + rd_entry("/B ", glyph, " ND\n"), 0, "A"},
    };
    for (const Case &c : cases) {
        // Declares one character in every row. That is why the row with both A and B keeps A alone
        // and still succeeds.
        auto parsed = parse_bytes(hand_font(subrs(3, 3), charstrings(1, c.entries + "end\n")));
        EXPECT_EQ(parsed->status, c.status) << c.what;
        if (c.status == 0) {
            // Fatal, so that index 0 is not read from an empty table.
            ASSERT_EQ(parsed->font.stored_count, 1) << c.what;
            EXPECT_EQ(parsed->font.charstrings[0].name, c.first_name) << c.what;
        }
    }
}

// lenIV from the Private dictionary: the random bytes in front of every charstring (none for 0, and
// no charstring encryption at all for -1). A real font is reassembled with each value; t1disasm
// honours lenIV as t1asm does.
TEST(PrivateParser, LenIVFromThePrivateDictionary)
{
    TempDir dir;
    std::string text_file = dir.file("font.txt");
    ASSERT_EQ(run_command("t1disasm " + shell_quote(urw_font("NimbusSans-Regular.pfb")) + " " + shell_quote(text_file)), 0);
    std::string text = read_file(text_file);
    // t1disasm's own line for NP. The new entry goes right behind it, inside the Private
    // dictionary and ahead of the charstrings it governs.
    const std::string anchor = "/NP {noaccess put} executeonly def\n";
    size_t at = text.find(anchor);
    ASSERT_NE(at, std::string::npos);
    // The font must not set lenIV itself, or the reassembled one would contain two definitions.
    ASSERT_EQ(text.find("/lenIV"), std::string::npos);
    for (const std::string len_iv : {"-1", "0", "4", "7"}) {
        // Starts from the unchanged text each time, so one round's lenIV line does not remain in
        // the next.
        std::string changed = text;
        changed.insert(at + anchor.size(), "/lenIV " + len_iv + " def\n");
        std::string font = t1asm_font(changed, "leniv" + len_iv + ".pfa", dir);
        ASSERT_FALSE(font.empty()) << len_iv;
        expect_matches_t1disasm(font, font);
    }
}

TEST(PrivateParser, LenIVOutsideItsRange)
{
    // These entries are encrypted with four random bytes whatever the lenIV line says, so -2 and
    // 100 are refused while the two rows that mean 4 read correctly.
    std::string entries = rd_entry("/A ", glyph, " ND\n") + "end\n";
    struct Case {
        const char *what;
        std::string line;
        int16_t status;
    } cases[] = {
        {"below -1", "/lenIV -2 def\n", t1_parse_bad_length},
        {"longer than the charstrings", "/lenIV 100 def\n", t1_parse_bad_length},
        {"the default written out", "/lenIV 4 def\n", 0},
        {"no number: the default stays", "/lenIV def\n", 0},
    };
    for (const Case &c : cases) {
        auto parsed = parse_bytes(hand_font(c.line + subrs(3, 3), charstrings(1, entries)));
        EXPECT_EQ(parsed->status, c.status) << c.what;
        if (c.status == 0) {
            ASSERT_EQ(parsed->font.stored_count, 1) << c.what;
            // The exact size shows that four bytes were taken off, no more and no fewer.
            EXPECT_EQ(parsed->font.charstrings[0].length, static_cast<int32_t>(glyph.size())) << c.what;
        }
    }
}

TEST(PrivateParser, LengthDigitsRunningBackToTheSectionStart)
{
    // The private part starts with the length itself: no blank in front of it.
    std::string text = "12 RD " + charstring_encrypt(std::string(8, 'x')) + "\n";
    // The 12 covers the 8 plain bytes and the 4 in front of them. Reading the length means walking
    // back over its digits; a walk that waits for a blank before the first one would leave the
    // section here.
    auto parsed = parse_bytes(binary_pfa(clear_text, text + private_tail));
    EXPECT_EQ(parsed->status, t1_parse_bad_length);
}

TEST(PrivateParser, DeclaredCounts)
{
    std::string entries = rd_entry("/A ", glyph, " ND\n") + "end\n";
    const std::string one_subr = rd_entry("dup 0 ", ret, " NP\n");
    // Takes the count as text, since several rows need something no int can hold, or no number at
    // all.
    const auto subrs_as = [&](const std::string &count) { return "/Subrs " + count + " array\n" + one_subr; };
    // A hires font (so named in its clear text) takes the number in front of "dict".
    const auto hires_dict = [&](const std::string &count) {
        // Brings its own Subrs because it stands for the whole private text of a hires row, whose
        // subrs_text is empty. The /CharStrings name is left out, so the count can come only from
        // the number before "dict".
        return subrs(3, 3) + "2 index " + count + " dict dup begin\n" + entries;
    };
    // CharStrings is accepted at 20000 and refused at 0 and 20001. A missing count has a status of
    // its own, apart from a count of 0. The huge counts guard against wrapping: cut to 32 bits,
    // 4294967296 would be reported as 0. 2^63 - 2 is the largest reported exactly; from 2^63 - 1
    // on, t1_count_beyond_range stands in, with a minus sign for negative counts.
    struct Case {
        const char *what;
        std::string subrs_text;
        std::string charstrings_text;
        int16_t status;
        t1_table table;   // the table refused, for the report to name
        int64_t declared; // and its count
        bool hires = false;
    } cases[] = {
        {"CharStrings 0", subrs(3, 3), charstrings(0, entries), t1_parse_charstrings_count, t1_table::charstrings, 0},
        {"CharStrings 20001", subrs(3, 3), charstrings(20001, entries), t1_parse_charstrings_count,
         t1_table::charstrings, 20001},
        {"CharStrings 20000", subrs(3, 3), charstrings(20000, entries), 0, t1_table::none, 0},
        {"CharStrings without a count", subrs(3, 3), "/CharStrings dict\n" + entries, t1_parse_no_charstrings,
         t1_table::charstrings, t1_count_missing},
        {"Subrs 20001", subrs(20001, 3), charstrings(1, entries), t1_parse_subrs_count, t1_table::subrs, 20001},
        {"Subrs 0", subrs(0, 3), charstrings(1, entries), t1_parse_subrs_count, t1_table::subrs, 0},
        {"Subrs -1", subrs(-1, 3), charstrings(1, entries), t1_parse_subrs_count, t1_table::subrs, -1},
        {"Subrs without a count", subrs_as(""), charstrings(1, entries), t1_parse_no_subrs, t1_table::subrs,
         t1_count_missing},
        {"Subrs abc", subrs_as("abc"), charstrings(1, entries), t1_parse_no_subrs, t1_table::subrs, t1_count_missing},
        {"no Subrs key", one_subr, charstrings(1, entries), t1_parse_no_subrs, t1_table::subrs, t1_count_missing},
        // Whole counts beyond the 32 bits the number reader stops at.
        {"Subrs 2^31", subrs_as("2147483648"), charstrings(1, entries), t1_parse_subrs_count, t1_table::subrs,
         int64_t{1} << 31},
        {"Subrs 2^32 with a sign and zeros", subrs_as("+0004294967296"), charstrings(1, entries),
         t1_parse_subrs_count, t1_table::subrs, int64_t{1} << 32},
        {"Subrs -2^32", subrs_as("-4294967296"), charstrings(1, entries), t1_parse_subrs_count, t1_table::subrs,
         -(int64_t{1} << 32)},
        {"Subrs 2^63 - 2", subrs_as("9223372036854775806"), charstrings(1, entries), t1_parse_subrs_count,
         t1_table::subrs, 9223372036854775806},
        {"Subrs 2^63 - 1", subrs_as("9223372036854775807"), charstrings(1, entries), t1_parse_subrs_count,
         t1_table::subrs, t1_count_beyond_range},
        {"Subrs of twenty digits", subrs_as("99999999999999999999"), charstrings(1, entries), t1_parse_subrs_count,
         t1_table::subrs, t1_count_beyond_range},
        {"Subrs of minus twenty digits", subrs_as("-99999999999999999999"), charstrings(1, entries),
         t1_parse_subrs_count, t1_table::subrs, -t1_count_beyond_range},
        {"hires CharStrings 4294967296", "", hires_dict("4294967296"), t1_parse_charstrings_count,
         t1_table::charstrings, int64_t{1} << 32, true},
        {"hires CharStrings without a count", "", hires_dict(""), t1_parse_no_charstrings, t1_table::charstrings,
         t1_count_missing, true},
    };
    for (const Case &c : cases) {
        // The two kinds differ in the clear text alone: the word hires in the font name switches
        // the parser to its other way of finding the tables.
        auto parsed = parse_bytes(c.hires ? binary_pfa(clear_text + "/FontName /ZenHand-hires def\n",
                                                       private_head + c.subrs_text + c.charstrings_text + private_tail)
                                          : hand_font(c.subrs_text, c.charstrings_text));
        EXPECT_EQ(parsed->status, c.status) << c.what;
        const t1_refused_table &refused = parsed->font.refused_table;
        EXPECT_EQ(refused.table, c.table) << c.what;
        // An accepted font has no refused table, so the 0 in its row is a filler and is not
        // compared.
        if (c.table != t1_table::none) {
            EXPECT_EQ(refused.declared, c.declared) << c.what;
        }
    }
}

TEST(PrivateParser, HiresFontKeepsTheSecondTables)
{
    // Widths 111 and 222 make the two sets distinguishable, so the final comparison shows which A
    // was kept.
    std::string first_glyph = cs_number(1) + cs_number(111) + cs_op(13) + cs_op(14);
    std::string second_glyph = cs_number(2) + cs_number(222) + cs_op(13) + cs_op(14);
    std::string clear = clear_text + "/FontName /ZenHand-hires def\n";
    // Holds two complete sets of tables. The second differs in each respect checked below: four
    // Subrs declared with just 0 and 3 present, a longer Subr 0, and 1001 characters declared with
    // two written.
    std::string text = private_head + subrs(2, 2) +
                       charstrings(2, rd_entry("/A ", first_glyph, " ND\n") + rd_entry("/B ", first_glyph, " ND\n") +
                                          "end\n") +
                       "/Subrs 4 array\n" + rd_entry("dup 0 ", cs_number(7) + ret, " NP\n") +
                       rd_entry("dup 3 ", ret, " NP\n") + "ND\n" + "/CharStrings 1001 dict dup begin\n" +
                       rd_entry("/.notdef ", second_glyph, " ND\n") + rd_entry("/A ", second_glyph, " ND\n") +
                       "end\n" + private_tail;
    auto parsed = parse_bytes(binary_pfa(clear, text));
    ASSERT_EQ(parsed->status, 0);
    const t1_font &font = parsed->font;
    EXPECT_EQ(font.subr_count, 4);
    // The number 7 and return; Subr 0 of the first set has length 1.
    EXPECT_EQ(font.subrs[0].length, 2);
    // Entries are stored in the order they are written, so Subr 3 sits at index 1.
    EXPECT_EQ(font.subrs[1].number, 3);
    EXPECT_EQ(font.charstring_count, 1001);  // the whole count in front of "dict"
    // Follows from the declared count, 1001 less .notdef, and not from the entries found.
    EXPECT_EQ(font.named_count, 1000);
    // B exists in the first set only and must not survive into the result.
    ASSERT_EQ(font.stored_count, 1);
    EXPECT_STREQ(font.charstrings[0].name, "A");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(font.charstrings[0].data),
                          static_cast<size_t>(font.charstrings[0].length)),
              second_glyph);
}

TEST(PrivateParser, TextWithoutEexecGivesEmptyTables)
{
    auto parsed = parse_bytes("%!PS-AdobeFont-1.0: x\n/FontName /x def\n");
    // A font without an encrypted part is no error, so callers cannot tell from the status alone
    // that there are no characters.
    EXPECT_EQ(parsed->status, 0);
    EXPECT_EQ(parsed->font.stored_count, 0);
    EXPECT_EQ(parsed->font.subr_count, 0);
}

TEST(PrivateParser, GarbageNeverLeavesTheBuffer)
{
    // Damaged copies of a hand-made font: every status is fine, no read outside (the sanitizers watch).
    std::string entries = rd_entry("/A ", glyph, " ND\n") + rd_entry("/B ", glyph, " ND\n") + "end\n";
    std::string font = hand_font(subrs(3, 3), charstrings(2, entries));
    // A fixed seed repeats the same 300 damaged fonts on each run, so a failure can be reproduced.
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = font;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            // Position and new value come from the upper bits, because the low bits of this kind
            // of generator repeat after short periods. Two of the four hits may fall on the same
            // byte.
            damaged[(seed >> 8) % damaged.size()] = static_cast<char>(seed >> 24);
        }
        seed = seed * 1103515245u + 12345u;
        // Cuts 0 to 199 bytes off the end, so the closing text and sometimes table entries are
        // lost. The font has to be longer than that, or the subtraction would wrap.
        damaged.resize(damaged.size() - (seed >> 8) % 200);
        auto parsed = parse_bytes(damaged);
        // The status is left unchecked on purpose. Damage may alter the declared count, but just
        // two characters are written, so no more than two may be stored.
        EXPECT_LE(parsed->font.stored_count, 2);
    }
}
