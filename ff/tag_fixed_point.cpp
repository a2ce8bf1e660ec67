// Tags and fixed-point numbers: conversions between integers, bytes, texts and doubles.
#include "ff/tag_fixed_point.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Largest 2.14 and 16.16 values: the raw maxima 0x7FFF and 0x7FFFFFFF over their units.
constexpr double f2dot14_max = 32767.0 / 16384.0;
// Both maxima are exact in a double, so multiplying back by the unit gives 2147483647 here and not
// a value beyond the int range.
constexpr double fixed_max = 2147483647.0 / 65536.0;

// The cast to unsigned comes before the shift, so a negative value brings in zeros and not copies
// of its sign bit.
uint8_t byte_at(int value, int shift)
{
    return static_cast<uint8_t>((static_cast<uint32_t>(value) >> shift) & 0xFFu);
}

// Printable ASCII only: the C library's isprint follows whatever locale the GUI toolkit set.
bool printable(uint8_t byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}

} // namespace

// Writes exactly two bytes and no terminator; 0x4142 gives 'A', 'B', and higher bits are ignored.
void tag2_to_bytes(int value, char *out)
{
    out[0] = static_cast<char>(byte_at(value, 8));
    out[1] = static_cast<char>(byte_at(value, 0));
}

void tag4_to_bytes(int value, char *out)
{
    out[0] = static_cast<char>(byte_at(value, 24));
    out[1] = static_cast<char>(byte_at(value, 16));
    out[2] = static_cast<char>(byte_at(value, 8));
    out[3] = static_cast<char>(byte_at(value, 0));
}

int bytes_to_tag2(const char *in)
{
    // Going through uint8_t keeps bytes from 0x80 up positive where char is signed, so the result
    // lies in 0 to 65535.
    return static_cast<uint8_t>(in[0]) * 256 + static_cast<uint8_t>(in[1]);
}

// Assembled unsigned, because a first byte of 0x80 or more reaches the sign bit; such tags come
// back negative.
int bytes_to_tag4(const char *in)
{
    const uint32_t value = (static_cast<uint32_t>(static_cast<uint8_t>(in[0])) << 24)
        | (static_cast<uint32_t>(static_cast<uint8_t>(in[1])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(in[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(in[3]));
    return static_cast<int32_t>(value);
}

char *tag2_to_string(int value, char *buffer)
{
    tag2_to_bytes(value, buffer);
    buffer[2] = '\0';
    return buffer;
}

char *tag4_to_string(int value, char *buffer)
{
    tag4_to_bytes(value, buffer);
    buffer[4] = '\0';
    return buffer;
}

int string_to_tag2(const char *text)
{
    // Short texts are padded with spaces and longer ones cut: "A" gives 0x4120. Unlike
    // bytes_to_tag2, the result is sign-extended from 16 bits.
    char bytes[2] = {' ', ' '};
    std::memcpy(bytes, text, std::min<size_t>(std::strlen(text), 2));
    return static_cast<int16_t>(static_cast<uint16_t>(bytes_to_tag2(bytes)));
}

int string_to_tag4(const char *text)
{
    char bytes[4] = {' ', ' ', ' ', ' '};
    std::memcpy(bytes, text, std::min<size_t>(std::strlen(text), 4));
    return bytes_to_tag4(bytes);
}

double f2dot14_to_double(int raw)
{
    // Just the low 16 bits count, read as signed: 0xC000 is -16384 and gives -1.0.
    return static_cast<int16_t>(static_cast<uint16_t>(raw & 0xFFFF)) / 16384.0;
}

double fixed_to_double(int raw)
{
    return raw / 65536.0;
}

int double_to_f2dot14(double value)
{
    // NaN is caught first, since fmax would pass over it and return -2.0.
    if (std::isnan(value))
        return 0;
    const double clamped = std::fmin(std::fmax(value, -2.0), f2dot14_max);
    // The cast cuts towards zero: 1.5 gives 24576, while 3.0 is clamped and gives 32767.
    return static_cast<int16_t>(static_cast<int32_t>(clamped * 16384.0));
}

int double_to_fixed(double value)
{
    if (std::isnan(value))
        return 0;
    // Clamping before the cast matters because converting a double outside the int range is
    // undefined; 0.1 then gives 6553, cut from 6553.6.
    const double clamped = std::fmin(std::fmax(value, -32768.0), fixed_max);
    return static_cast<int32_t>(clamped * 65536.0);
}

int tag_lower(int tag)
{
    uint32_t value = static_cast<uint32_t>(tag);
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t byte = (value >> shift) & 0xFFu;
        // Adding 32 cannot carry into the next byte, as even 'Z' goes from 0x5A to 0x7A.
        if (byte >= 'A' && byte <= 'Z')
            value += 32u << shift;
    }
    return static_cast<int32_t>(value);
}

int tag_compare(int a, int b, int ignoreCase)
{
    if (ignoreCase != 0) {
        a = tag_lower(a);
        b = tag_lower(b);
    }
    if (a == b)
        return 0;
    // Compares unsigned bytes from the most significant down and returns the first difference, so
    // 'a' against 'c' gives -2. Comparing the ints themselves would sort tags with a first byte of
    // 0x80 or more before all others.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int byteA = byte_at(a, shift);
        const int byteB = byte_at(b, shift);
        if (byteA != byteB)
            return byteA - byteB;
    }
    return 0;
}

// Looks at the lowest byte and ignores the rest.
int is_print_tag1(int tag)
{
    return printable(byte_at(tag, 0)) ? 1 : 0;
}

int is_print_tag2(int tag)
{
    return printable(byte_at(tag, 0)) && printable(byte_at(tag, 8)) ? 1 : 0;
}

int is_print_tag4(int tag)
{
    return is_print_tag2(tag) && printable(byte_at(tag, 16)) && printable(byte_at(tag, 24)) ? 1 : 0;
}
