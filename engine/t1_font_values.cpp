// Readers of font-wide values: searches, integer arrays, FontMatrix, Subrs stems.
#include "engine/t1_font_values.h"

#include "glyphlib/byte_cursor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The FontMatrix bracket must open within this many bytes from the start of the key.
constexpr size_t matrix_bracket_window = 20;
// Enough text behind the bracket for six numbers written in any usual way.
constexpr size_t matrix_text_limit = 256;


bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

size_t find_text(std::string_view text, std::string_view key, size_t &position)
{
    text = text.substr(0, text.find('\0'));
    if (key.empty())
        return 0;
    for (size_t start = 0; start + key.size() < text.size(); ++start) {
        if (text.compare(start, key.size(), key) == 0) {
            position = start;
            return key.size();
        }
    }
    return 0;
}

const uint8_t *find_bytes(const uint8_t *data, size_t length, const char *key, size_t key_length)
{
    if (data == nullptr || key == nullptr || key_length == 0 || key_length > length)
        return nullptr;
    const uint8_t *end = data + length;
    const uint8_t *hit = std::search(data, end, key, key + key_length,
                                     [](uint8_t b, char k) { return b == static_cast<uint8_t>(k); });
    return hit == end ? nullptr : hit;
}

int GetVals(const uint8_t *data, size_t length, const char *key, std::vector<int32_t> &values, int maximum,
            int &count)
{
    values.clear();
    count = 0;
    if (key == nullptr)
        return t1_values_not_found;
    size_t key_length = std::strlen(key);
    const uint8_t *hit = find_bytes(data, length, key, key_length);
    if (hit == nullptr)
        return t1_values_not_found;
    byte_cursor bytes(data, length);
    size_t behind = static_cast<size_t>(hit - data) + key_length;
    if (behind >= length)
        return t1_values_not_found;

    size_t opening = byte_cursor::npos;
    size_t closing = byte_cursor::npos;
    bool digit_seen = false;
    for (size_t p = behind; p < length && (opening == byte_cursor::npos || closing == byte_cursor::npos); ++p) {
        uint8_t c = bytes.at_or(p, 0);
        if (c == '[' || c == '{') {
            if (opening == byte_cursor::npos)
                opening = p;
        } else if (c == ']' || c == '}') {
            if (closing == byte_cursor::npos)
                closing = p;
        } else if (is_digit(c)) {
            digit_seen = true;
        } else if (c != ' ' && c != '+' && c != '-') {
            return t1_values_not_found;
        }
    }
    // An empty array ("/StemSnapV [] def", written by many URW fonts) holds no values to compare:
    // the report says so for that key.
    if (opening == byte_cursor::npos || !digit_seen)
        return t1_values_not_found;
    if (closing == byte_cursor::npos)
        closing = length;

    // Every number that starts before the closing mark is kept, also the one that ends at it.
    size_t p = opening + 1;
    for (;;) {
        while (p < closing && is_space(bytes.at_or(p, 0)))
            ++p;
        int64_t v = 0;
        if (p >= closing || !bytes.read_decimal(p, closing, v))
            return t1_ok;
        ++count;
        if (count > maximum) {
            std::fprintf(stderr, "GetVals buffer Overflow !\n");
            return t1_values_not_found;
        }
        values.push_back(static_cast<int32_t>(v));
    }
}

int16_t t1_font_matrix(std::string_view text, double &a, double &b, double &c, double &d, double &e, double &f)
{
    size_t position = 0;
    if (find_text(text, "/FontMatrix", position) == 0)
        return t1_matrix_no_key;
    std::string_view window = text.substr(position, matrix_bracket_window);
    size_t bracket = window.find('[');
    if (bracket == std::string_view::npos)
        return t1_matrix_no_bracket;
    std::string numbers(text.substr(position + bracket + 1, matrix_text_limit));
    numbers = numbers.substr(0, numbers.find('\0'));
    double m[6] = {};
    if (std::sscanf(numbers.c_str(), "%lf %lf %lf %lf %lf %lf", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) < 6)
        return t1_matrix_short;
    a = m[0];
    b = m[1];
    c = m[2];
    d = m[3];
    e = m[4];
    f = m[5];
    return 0;
}
