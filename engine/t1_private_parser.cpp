// Decrypts the eexec part of a Type 1 font buffer in place and indexes its Subrs and CharStrings.
// Every byte of the encrypted part passes the eexec key chain in file order; charstring bytes then
// pass a second layer with a key that restarts for each charstring.
#include "engine/t1_private_parser.h"

#include "engine/internal/prefault.h"
#include "engine/t1_font_values.h"
#include "glyphlib/byte_cursor.h"
#include "glyphlib/standard_encoding.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint16_t eexec_key = 55665;
constexpr uint16_t charstring_key = 4330;
constexpr uint16_t cipher_c1 = 52845;
constexpr uint16_t cipher_c2 = 22719;
// Random bytes in front of the eexec section.
constexpr size_t eexec_random_bytes = 4;
// lenIV, the random bytes in front of every charstring, when the Private dictionary does not set
// it; -1 means the charstrings are not encrypted at all.
constexpr int64_t default_len_iv = 4;
constexpr int64_t len_iv_unencrypted = -1;
// "closefile" ends a section only near its end, so the word inside a charstring's text is no end.
constexpr size_t closefile_window = 600;
// The hexadecimal trailer: at least 512 '0' digits in a row in front of cleartomark.
constexpr size_t hex_trailer_zeros = 512;
constexpr size_t subrs_min_slots = 3;

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

int hex_value(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One step of the cipher: the plain byte of cipher under key r, and r moved on.
inline uint8_t decrypt_step(uint8_t cipher, uint16_t &r)
{
    auto plain = static_cast<uint8_t>(cipher ^ (r >> 8));
    r = static_cast<uint16_t>((static_cast<uint32_t>(cipher) + r) * cipher_c1 + cipher_c2);
    return plain;
}

class decryptor {
public:
    explicit decryptor(uint16_t key) : r_(key) {}
    uint8_t operator()(uint8_t cipher) { return decrypt_step(cipher, r_); }
    uint16_t key() const { return r_; }
    void set_key(uint16_t key) { r_ = key; }

private:
    uint16_t r_;
};

enum class table_state { not_met, passing, kept };

class private_parser {
public:
    private_parser(uint8_t *buffer, size_t length) : bytes_(buffer, length) {}

    [[nodiscard]] int16_t run();
    void store(t1_font &font);

private:
    size_t find_eexec(size_t from);
    [[nodiscard]] int16_t walk_section(size_t start, size_t end, size_t &resume);
    [[nodiscard]] int16_t charstring_token(size_t token, size_t start, size_t end, size_t line_start,
                                           size_t &pos, decryptor &eexec);
    [[nodiscard]] int16_t subrs_entry(size_t token, size_t end, size_t line_start, int64_t body, size_t &pos,
                                      decryptor &eexec, decryptor &charstring);
    [[nodiscard]] int16_t charstrings_entry(size_t token, size_t end, size_t line_start, int64_t body,
                                            size_t &pos, decryptor &eexec, decryptor &charstring);
    [[nodiscard]] int16_t store_charstring(size_t name_start, size_t name_end, size_t pos, int64_t body);
    void decide_hires();
    uint8_t decrypt(size_t index, decryptor &eexec);
    void decrypt_body(size_t from, size_t count, decryptor &eexec, decryptor &charstring);
    [[nodiscard]] int16_t read_len_iv(size_t until);
    [[nodiscard]] int64_t declared_count(size_t from, size_t to) const;

    byte_cursor bytes_;
    bool hires_decided_ = false;
    bool hires_ = false;
    // lenIV in force, and how far the clear text has been searched for a /lenIV that changes it.
    int64_t len_iv_ = default_len_iv;
    size_t len_iv_searched_ = 0;

    table_state subrs_state_ = table_state::not_met;
    int64_t subrs_declared_ = 0;
    int64_t subrs_to_pass_ = 0;
    size_t subrs_stored_ = 0;
    std::vector<t1_subr> subrs_;

    table_state charstrings_state_ = table_state::not_met;
    int64_t charstrings_declared_ = 0;
    int64_t charstrings_to_pass_ = 0;
    size_t charstrings_stored_ = 0;
    int64_t charstrings_skipped_ = 0;
    std::vector<t1_charstring_entry> charstrings_;
    // The stored entry of each name: CharStrings is a dictionary, and a later definition of a name
    // replaces the earlier one, as a PostScript interpreter reads it.
    std::unordered_map<std::string, size_t> entry_of_name_;
    int32_t charstrings_redefined_ = 0;
    t1_refused_table refused_;
};

// The count written between from and to (blanks, a sign and digits, as read_decimal took them),
// whole: read_decimal stops at the 32-bit limit, and a report that says 2147483647 for a count of
// 2^32 says what the font does not. From 2^63 - 1 on it is t1_count_beyond_range, or its negative.
int64_t private_parser::declared_count(size_t from, size_t to) const
{
    size_t p = from;
    while (p < to && is_blank(bytes_.at_or(p, 0)))
        ++p;
    bool negative = false;
    if (p < to && (bytes_.at_or(p, 0) == '-' || bytes_.at_or(p, 0) == '+'))
        negative = bytes_.at_or(p++, 0) == '-';
    int64_t value = 0;
    for (; p < to && is_digit(bytes_.at_or(p, 0)); ++p) {
        const int digit = bytes_.at_or(p, 0) - '0';
        // The stand-in itself counts as beyond, so that no count the font writes reads as it.
        if (value > (t1_count_beyond_range - 1 - digit) / 10)
            return negative ? -t1_count_beyond_range : t1_count_beyond_range;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

uint8_t private_parser::decrypt(size_t index, decryptor &eexec)
{
    uint8_t plain = eexec(bytes_.at_or(index, 0));
    (void)bytes_.put(index, plain);
    return plain;
}

void private_parser::decrypt_body(size_t from, size_t count, decryptor &eexec, decryptor &charstring)
{
    uint8_t *body = bytes_.range(from, count);
    if (body == nullptr)
        return;
    // The keys are held in locals: written through the byte pointer, which may alias anything,
    // they would be stored and loaded again for every byte.
    uint16_t outer = eexec.key();
    uint16_t inner = charstring.key();
    // With lenIV -1 the charstrings lie under the eexec layer alone.
    if (len_iv_ != len_iv_unencrypted) {
        for (size_t i = 0; i < count; ++i)
            body[i] = decrypt_step(decrypt_step(body[i], outer), inner);
    } else {
        for (size_t i = 0; i < count; ++i)
            body[i] = decrypt_step(body[i], outer);
    }
    eexec.set_key(outer);
    charstring.set_key(inner);
}

// Takes the last "/lenIV n" in the clear text between the previous search and until (exclusive):
// a font sets it in its Private dictionary before the charstrings it governs. A value below -1 can
// describe no charstring.
int16_t private_parser::read_len_iv(size_t until)
{
    static constexpr std::string_view key = "/lenIV";
    for (size_t p = len_iv_searched_; p < until; ++p) {
        if (bytes_.at_or(p, 0) != '/' || until - p < key.size() || !bytes_.matches(p, key))
            continue;
        size_t behind = p + key.size();
        int64_t value = 0;
        if (bytes_.read_decimal(behind, until, value)) {
            if (value < len_iv_unencrypted)
                return t1_parse_bad_length;
            len_iv_ = value;
        }
    }
    len_iv_searched_ = std::max(len_iv_searched_, until);
    return 0;
}

size_t private_parser::find_eexec(size_t from)
{
    static constexpr std::string_view word = "eexec";
    size_t matched = 0;
    for (size_t p = from; p < bytes_.size(); ++p) {
        if (bytes_.at_or(p, 0) == static_cast<uint8_t>(word[matched])) {
            if (++matched == word.size())
                return p + 1;
            continue;
        }
        matched = 0;
        // NULs in the clear text (left by some converters) would end the text searches early.
        if (p + 1 < bytes_.size() - 1 && bytes_.at_or(p + 1, 1) == 0)
            (void)bytes_.put(p + 1, ' ');
    }
    return byte_cursor::npos;
}

void private_parser::decide_hires()
{
    if (hires_decided_)
        return;
    hires_decided_ = true;
    const uint8_t *all = bytes_.range(0, bytes_.size());
    size_t position = 0;
    hires_ = all != nullptr &&
             find_text(std::string_view(reinterpret_cast<const char *>(all), bytes_.size()), "hires", position) > 0;
}

int16_t private_parser::run()
{
    size_t from = 0;
    for (;;) {
        size_t behind = find_eexec(from);
        if (behind == byte_cursor::npos)
            return 0;
        uint8_t next = bytes_.at_or(behind, 0);
        if (next == '\r' || next == '\n')
            ++behind;
        size_t rest = bytes_.size() - behind;
        size_t new_length = 0;
        if (int16_t rc = t1_hex_to_binary(bytes_.range(behind, rest), rest, new_length); rc != 0)
            return rc;
        size_t resume = byte_cursor::npos;
        if (int16_t rc = walk_section(behind, behind + new_length, resume); rc != 0)
            return rc;
        if (resume == byte_cursor::npos)
            return 0;
        from = resume;
    }
}

int16_t private_parser::walk_section(size_t start, size_t end, size_t &resume)
{
    static constexpr std::string_view closefile = "closefile";
    decryptor eexec(eexec_key);
    size_t pos = start;
    for (size_t i = 0; i < eexec_random_bytes && pos < end; ++i)
        decrypt(pos++, eexec);
    size_t line_start = pos;
    len_iv_searched_ = std::max(len_iv_searched_, pos);

    // The section's bytes are checked against the buffer once here, not at every byte: end lies
    // within the buffer, as the hexadecimal conversion leaves it.
    uint8_t *section = bytes_.range(start, end - start);
    if (section == nullptr)
        return t1_parse_bad_length;
    while (pos < end) {
        size_t current = pos++;
        uint8_t &byte = section[current - start];
        const uint8_t plain = eexec(byte);
        byte = plain;
        if (plain == '\r' || plain == '\n') {
            line_start = pos;
            continue;
        }
        if (plain == 'e' && end - current <= closefile_window && current >= start + closefile.size() - 1 &&
            bytes_.matches(current + 1 - closefile.size(), closefile)) {
            (void)bytes_.put(current + 1, '\r');
            size_t zero = bytes_.find(current + 1, "0");
            resume = zero == byte_cursor::npos ? bytes_.size() : zero;
            return 0;
        }
        if ((plain == 'D' || plain == '|') && current >= start + 2) {
            uint8_t before = bytes_.at_or(current - 1, 0);
            if ((before == 'R' || before == '-' || before == 'V') && bytes_.at_or(current - 2, 0) == ' ') {
                if (int16_t rc = charstring_token(current, start, end, line_start, pos, eexec); rc != 0)
                    return rc;
            }
        }
    }
    return 0;
}

int16_t private_parser::charstring_token(size_t token, size_t start, size_t end, size_t line_start, size_t &pos,
                                         decryptor &eexec)
{
    // The length ends in front of the blank that precedes the token ("5 RD", "1234 -|").
    if (token < start + 3)
        return t1_parse_bad_length;
    size_t last = token - 3;
    if (bytes_.at_or(last, ' ') == ' ')
        return t1_parse_bad_length;
    size_t first = last;
    while (first > start && bytes_.at_or(first - 1, ' ') != ' ')
        --first;
    if (first == start)
        return t1_parse_bad_length;
    if (int16_t rc = read_len_iv(first); rc != 0)
        return rc;
    const int64_t random_bytes = std::max<int64_t>(len_iv_, 0);
    int64_t length = 0;
    size_t p = first;
    if (!bytes_.read_decimal(p, last + 1, length) || length < random_bytes)
        return t1_parse_bad_length;

    // The separator behind the token, then the random bytes of the charstring.
    if (pos >= end)
        return t1_parse_bad_length;
    decrypt(pos++, eexec);
    if (static_cast<uint64_t>(end - pos) < static_cast<uint64_t>(random_bytes))
        return t1_parse_bad_length;
    decryptor charstring(charstring_key);
    decrypt_body(pos, static_cast<size_t>(random_bytes), eexec, charstring);
    pos += static_cast<size_t>(random_bytes);
    int64_t body = length - random_bytes;

    int16_t rc = 0;
    if (bytes_.matches(line_start, "dup ") || bytes_.matches(line_start, " dup "))
        rc = subrs_entry(token, end, line_start, body, pos, eexec, charstring);
    else if (bytes_.at_or(line_start, 0) == '/')
        rc = charstrings_entry(token, end, line_start, body, pos, eexec, charstring);
    // A charstring's bytes are no text to search for /lenIV.
    len_iv_searched_ = std::max(len_iv_searched_, pos);
    return rc;
}

int16_t private_parser::subrs_entry(size_t token, size_t end, size_t line_start, int64_t body, size_t &pos,
                                    decryptor &eexec, decryptor &charstring)
{
    static constexpr std::string_view key = "/Subrs ";
    if (static_cast<uint64_t>(body) > end - pos)
        return t1_parse_bad_length;

    if (subrs_state_ == table_state::not_met || (subrs_state_ == table_state::passing && subrs_to_pass_ <= 0)) {
        decide_hires();
        const size_t at = bytes_.rfind(line_start, key);
        int64_t count = 0;
        // Where the count's text lies, for the report's line on a refused count.
        const size_t count_start = at != byte_cursor::npos ? at + key.size() : 0;
        size_t p = count_start;
        if (at == byte_cursor::npos || !bytes_.read_decimal(p, bytes_.size(), count)) {
            refused_ = t1_refused_table{t1_table::subrs, t1_count_missing};
            return t1_parse_no_subrs;
        }
        if (count <= 0 || count > t1_max_table_count) {
            refused_ = t1_refused_table{t1_table::subrs, declared_count(count_start, p)};
            return t1_parse_subrs_count;
        }
        // A hires font holds a second Subrs table; the first one is only counted off.
        if (hires_ && subrs_state_ == table_state::not_met) {
            subrs_state_ = table_state::passing;
            subrs_to_pass_ = count;
        } else {
            try {
                subrs_.assign(std::max<size_t>(static_cast<size_t>(count), subrs_min_slots), t1_subr{});
            } catch (const std::bad_alloc &) {
                return t1_parse_subrs_memory;
            }
            subrs_state_ = table_state::kept;
            subrs_declared_ = count;
        }
    }

    size_t p = line_start;
    while (p < token && bytes_.at_or(p, 0) == ' ')
        ++p;
    p += 3;  // "dup"
    int64_t number = 0;
    bool numbered = bytes_.read_decimal(p, token, number);
    if (subrs_state_ == table_state::kept) {
        if (numbered && subrs_stored_ < static_cast<size_t>(subrs_declared_)) {
            t1_subr &slot = subrs_[subrs_stored_++];
            slot.data = bytes_.range(pos, static_cast<size_t>(body));
            slot.number = static_cast<int32_t>(number);
            slot.length = static_cast<int32_t>(body);
        }
    } else {
        --subrs_to_pass_;
    }
    decrypt_body(pos, static_cast<size_t>(body), eexec, charstring);
    pos += static_cast<size_t>(body);
    return 0;
}

int16_t private_parser::charstrings_entry(size_t token, size_t end, size_t line_start, int64_t body, size_t &pos,
                                          decryptor &eexec, decryptor &charstring)
{
    static constexpr std::string_view key = "/CharStrings ";
    if (charstrings_state_ == table_state::not_met ||
        (charstrings_state_ == table_state::passing && charstrings_to_pass_ <= 0)) {
        decide_hires();
        int64_t count = 0;
        // Where the count's text lies, for the report's line on a refused count.
        size_t count_start = 0;
        size_t count_end = 0;
        const t1_refused_table missing{t1_table::charstrings, t1_count_missing};
        if (!hires_) {
            size_t at = bytes_.rfind(line_start, key);
            if (at == byte_cursor::npos) {
                refused_ = missing;
                return t1_parse_no_charstrings;
            }
            count_start = count_end = at + key.size();
            if (!bytes_.read_decimal(count_end, bytes_.size(), count)) {
                refused_ = missing;
                return t1_parse_no_charstrings;
            }
        } else {
            // "... 229 dict dup begin": the whole number in front of dict.
            size_t at = bytes_.rfind(line_start, "dict");
            if (at == byte_cursor::npos) {
                refused_ = missing;
                return t1_parse_no_charstrings;
            }
            size_t digits_end = at;
            while (digits_end > 0 && bytes_.at_or(digits_end - 1, 0) == ' ')
                --digits_end;
            size_t digits = digits_end;
            while (digits > 0 && is_digit(bytes_.at_or(digits - 1, 0)))
                --digits;
            count_start = count_end = digits;
            if (digits == digits_end || !bytes_.read_decimal(count_end, digits_end, count)) {
                refused_ = missing;
                return t1_parse_no_charstrings;
            }
        }
        if (count <= 0 || count > t1_max_table_count) {
            refused_ = t1_refused_table{t1_table::charstrings, declared_count(count_start, count_end)};
            return t1_parse_charstrings_count;
        }
        // A hires font holds a second CharStrings dictionary; the first one is only passed over.
        if (hires_ && charstrings_state_ == table_state::not_met) {
            charstrings_state_ = table_state::passing;
            charstrings_to_pass_ = count;
        } else {
            try {
                // Every entry is written now: its pages come in one call, not one fault each.
                charstrings_.reserve(static_cast<size_t>(count));
                prefault_block(charstrings_.data(), static_cast<size_t>(count) * sizeof(t1_charstring_entry));
                charstrings_.assign(static_cast<size_t>(count), t1_charstring_entry{});
            } catch (const std::bad_alloc &) {
                return t1_parse_charstrings_memory;
            }
            charstrings_state_ = table_state::kept;
            charstrings_declared_ = count;
        }
    }

    // The name runs from behind '/' to the next blank; the token's own blank bounds it.
    size_t name_start = line_start + 1;
    size_t name_end = name_start;
    while (name_end < token - 2 && bytes_.at_or(name_end, ' ') != ' ')
        ++name_end;
    bool kept = charstrings_state_ == table_state::kept;
    if (!kept)
        --charstrings_to_pass_;

    if (bytes_.at_or(name_start, 0) == '.') {
        // Its bytes are walked on like text: only the eexec layer touches them.
        if (kept)
            ++charstrings_skipped_;
        return 0;
    }
    if (static_cast<uint64_t>(body) > end - pos)
        return t1_parse_bad_length;
    if (kept) {
        if (int16_t rc = store_charstring(name_start, name_end, pos, body); rc != 0)
            return rc;
    }
    decrypt_body(pos, static_cast<size_t>(body), eexec, charstring);
    pos += static_cast<size_t>(body);
    return 0;
}

// Stores an entry of the kept dictionary under its name (cut to the name field); a name met before
// keeps its first place in the file order and takes the new definition (gsfonts define Utilde and
// utilde twice: compared with itself, such a font once reported the earlier definition as different).
int16_t private_parser::store_charstring(size_t name_start, size_t name_end, size_t pos, int64_t body)
{
    const size_t name_length = std::min<size_t>(name_end - name_start, t1_name_size - 1);
    const uint8_t *name = bytes_.range(name_start, name_length);
    std::string key = name != nullptr ? std::string(reinterpret_cast<const char *>(name), name_length) : std::string();
    key.resize(std::min(key.find('\0'), key.size()));
    size_t index = charstrings_stored_;
    try {
        const auto [at, added] = entry_of_name_.try_emplace(std::move(key), index);
        if (!added) {
            index = at->second;
            ++charstrings_redefined_;
        } else if (charstrings_stored_ >= static_cast<size_t>(charstrings_declared_)) {
            // Entries beyond the declared count are not stored.
            entry_of_name_.erase(at);
            return 0;
        } else {
            ++charstrings_stored_;
        }
    } catch (const std::bad_alloc &) {
        return t1_parse_charstrings_memory;
    }
    t1_charstring_entry &entry = charstrings_[index];
    entry = t1_charstring_entry{};
    if (name != nullptr)
        std::memcpy(entry.name, name, name_length);
    entry.name[name_length] = '\0';
    entry.data = bytes_.range(pos, static_cast<size_t>(body));
    entry.length = static_cast<int32_t>(body);
    entry.present = 1;
    entry.standard_code = t1_standard_code(entry.name);
    return 0;
}

void private_parser::store(t1_font &font)
{
    font.subr_count = static_cast<int32_t>(subrs_.size());
    font.subrs = std::move(subrs_);
    // Fonts list their Subrs in order; the decoder then finds each one directly.
    font.ordered_subrs = 0;
    while (static_cast<size_t>(font.ordered_subrs) < font.subrs.size() &&
           font.subrs[static_cast<size_t>(font.ordered_subrs)].data != nullptr &&
           font.subrs[static_cast<size_t>(font.ordered_subrs)].number == font.ordered_subrs)
        ++font.ordered_subrs;
    font.charstring_count = static_cast<int32_t>(charstrings_declared_);
    font.charstrings = std::move(charstrings_);
    font.named_count = static_cast<int16_t>(charstrings_declared_ - charstrings_skipped_);
    font.stored_count = static_cast<int16_t>(charstrings_stored_);
    font.redefined_count = charstrings_redefined_;
    font.refused_table = refused_;
}

}  // namespace

int16_t t1_hex_to_binary(uint8_t *start, size_t length, size_t &new_length)
{
    byte_cursor text(start, length);
    size_t p = 0;
    while (p < length && is_blank(text.at_or(p, 0)))
        ++p;
    for (size_t i = 0; i < 4; ++i) {
        if (hex_value(text.at_or(p + i, 'x')) < 0) {
            new_length = length;
            return 0;
        }
    }

    size_t out = 0;
    int high = -1;
    size_t zeros = 0;
    for (size_t in = 0; in < length; ++in) {
        uint8_t c = text.at_or(in, 0);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r')
            continue;
        int v = hex_value(c);
        if (v < 0)
            return t1_parse_bad_hex;
        if (c == 'c' && zeros >= hex_trailer_zeros) {
            // The 512 zero digits made 256 zero bytes: replace them by the digits as text and keep
            // the rest (cleartomark ...) behind them.
            if (out < hex_trailer_zeros / 2)
                return t1_parse_bad_hex;
            out -= hex_trailer_zeros / 2;
            if (out + hex_trailer_zeros > in)
                return t1_parse_bad_hex;
            std::memset(start + out, '0', hex_trailer_zeros);
            out += hex_trailer_zeros;
            std::memmove(start + out, start + in, length - in);
            new_length = out + (length - in);
            return 0;
        }
        zeros = c == '0' ? zeros + 1 : 0;
        if (high < 0) {
            high = v;
        } else {
            (void)text.put(out++, static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return t1_parse_bad_hex;
}

int16_t t1_parse_private(uint8_t *buffer, size_t length, t1_font &font)
{
    if (buffer == nullptr)
        return 0;
    private_parser parser(buffer, length);
    int16_t rc = parser.run();
    parser.store(font);
    return rc;
}
