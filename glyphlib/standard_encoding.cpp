// The StandardEncoding vector and the lookup of a name's code in it.
#include "glyphlib/standard_encoding.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace {

// The published StandardEncoding vector, codes 32-255; null where the code has no name.
constexpr std::array<const char *, 256> standard_encoding = [] {
    // The braces set every entry to null, and codes that get no name below, such as 176 or 209 to
    // 224, stay null. The lookup relies on that to pass over them.
    std::array<const char *, 256> t{};
    // Position decides the code: entry i belongs to code 32 + i, so a name added, dropped or moved
    // shifts the codes of those behind it. "A" stands at index 33 and gets 65; the last of the 95
    // names gets 126.
    const char *ascii[] = {
        "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
        "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
        "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
        "colon", "semicolon", "less", "equal", "greater", "question", "at",
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
        "T", "U", "V", "W", "X", "Y", "Z",
        "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "quoteleft",
        "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s",
        "t", "u", "v", "w", "x", "y", "z",
        "braceleft", "bar", "braceright", "asciitilde"};
    for (size_t i = 0; i < sizeof ascii / sizeof ascii[0]; ++i)
        t[32 + i] = ascii[i];
    // From here on the named codes have gaps between them, so each name is placed by its own
    // index.
    t[161] = "exclamdown"; t[162] = "cent"; t[163] = "sterling"; t[164] = "fraction";
    t[165] = "yen"; t[166] = "florin"; t[167] = "section"; t[168] = "currency";
    t[169] = "quotesingle"; t[170] = "quotedblleft"; t[171] = "guillemotleft";
    t[172] = "guilsinglleft"; t[173] = "guilsinglright"; t[174] = "fi"; t[175] = "fl";
    t[177] = "endash"; t[178] = "dagger"; t[179] = "daggerdbl"; t[180] = "periodcentered";
    t[182] = "paragraph"; t[183] = "bullet"; t[184] = "quotesinglbase"; t[185] = "quotedblbase";
    t[186] = "quotedblright"; t[187] = "guillemotright"; t[188] = "ellipsis";
    t[189] = "perthousand"; t[191] = "questiondown";
    t[193] = "grave"; t[194] = "acute"; t[195] = "circumflex"; t[196] = "tilde"; t[197] = "macron";
    t[198] = "breve"; t[199] = "dotaccent"; t[200] = "dieresis"; t[202] = "ring"; t[203] = "cedilla";
    t[205] = "hungarumlaut"; t[206] = "ogonek"; t[207] = "caron"; t[208] = "emdash";
    t[225] = "AE"; t[227] = "ordfeminine"; t[232] = "Lslash"; t[233] = "Oslash"; t[234] = "OE";
    t[235] = "ordmasculine"; t[241] = "ae"; t[245] = "dotlessi"; t[248] = "lslash";
    t[249] = "oslash"; t[250] = "oe"; t[251] = "germandbls";
    return t;
}();

}  // namespace

// The match is exact, case included: "AE" gives 225 and "ae" gives 241.
int16_t t1_standard_code(const char *name)
{
    // Every CharStrings entry asks once; a map keeps that from scanning the vector each time.
    static const std::unordered_map<std::string_view, int16_t> codes = [] {
        // The keys are views of string literals, which live as long as the program, so the map
        // needs no copies. It is built on the first call and only read afterwards.
        std::unordered_map<std::string_view, int16_t> map;
        for (size_t code = 32; code < standard_encoding.size(); ++code) {
            if (standard_encoding[code] != nullptr)
                map.emplace(standard_encoding[code], static_cast<int16_t>(code));
        }
        return map;
    }();
    // This test has to come before find, which turns name into a string_view and would have to
    // measure a null pointer.
    if (name == nullptr)
        return -1;
    auto it = codes.find(name);
    return it == codes.end() ? -1 : it->second;
}
