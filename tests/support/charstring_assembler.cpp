// Charstring numbers and operators in their byte form, and the two encryption layers of a Type 1 font.
#include "tests/support/charstring_assembler.h"

#include <cstddef>

namespace zen_test {

namespace {

// The seeds of the two layers and the four bytes written in front of each encrypted string.
constexpr uint16_t eexec_seed = 55665;
constexpr uint16_t charstring_seed = 4330;
constexpr size_t len_iv = 4;
// The usual trailer: 512 zeros in lines of 64, then cleartomark.
constexpr int trailer_zero_lines = 8;
constexpr size_t trailer_line_width = 64;

// Each cipher byte feeds back into the key r, so a changed plain byte alters everything after it.
// The result is len_iv bytes longer than plain, and an empty plain still yields four bytes.
std::string encrypt(const std::string &plain, uint16_t r)
{
    std::string out;
    for (char ch : std::string(len_iv, '\0') + plain) {
        auto c = static_cast<uint8_t>(static_cast<uint8_t>(ch) ^ (r >> 8));
        // The product can reach 65790 * 52845, beyond a signed 32-bit int, so it is computed
        // unsigned; the cast then keeps r modulo 65536.
        r = static_cast<uint16_t>((static_cast<uint32_t>(c) + r) * 52845u + 22719u);
        out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

std::string cs_number(int32_t v)
{
    std::string out;
    if (v >= -107 && v <= 107) {
        out += static_cast<char>(v + 139);
    } else if (v >= 108 && v <= 1131) {
        // For example, 1000 becomes 892, giving the bytes 250 and 124.
        v -= 108;
        out += static_cast<char>(v / 256 + 247);
        out += static_cast<char>(v % 256);
    } else if (v >= -1131 && v <= -108) {
        // The magnitude is coded, so -1000 also becomes 892 and gives 254 and 124.
        v = -v - 108;
        out += static_cast<char>(v / 256 + 251);
        out += static_cast<char>(v % 256);
    } else {
        // Shifting the unsigned copy writes a negative value's two's complement bytes, high byte
        // first.
        auto u = static_cast<uint32_t>(v);
        out += static_cast<char>(255);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((u >> shift) & 0xff);
    }
    return out;
}

std::string cs_op(int code)
{
    // Codes from 32 up stand for two-byte operators: 44 gives 12 12.
    if (code >= 32)
        return std::string(1, static_cast<char>(12)) + static_cast<char>(code - 32);
    return std::string(1, static_cast<char>(code));
}

std::string charstring_encrypt(const std::string &plain) { return encrypt(plain, charstring_seed); }
std::string eexec_encrypt(const std::string &plain) { return encrypt(plain, eexec_seed); }

// Charstrings that rd_entry placed in private_text are encrypted a second time here.
std::string binary_pfa(const std::string &clear_text, const std::string &private_text)
{
    std::string zeros;
    for (int line = 0; line < trailer_zero_lines; ++line)
        zeros += std::string(trailer_line_width, '0') + "\n";
    return clear_text + "currentfile eexec\n" + eexec_encrypt(private_text) + "\n" + zeros + "cleartomark\n";
}

std::string rd_entry(const std::string &prefix, const std::string &plain, const std::string &suffix,
                     const std::string &length_text)
{
    std::string encrypted = charstring_encrypt(plain);
    // The default length counts the four lead bytes; a given length_text is written unchecked,
    // even if it disagrees with the data.
    std::string length = length_text.empty() ? std::to_string(encrypted.size()) : length_text;
    return prefix + length + " RD " + encrypted + suffix;
}

}  // namespace zen_test
