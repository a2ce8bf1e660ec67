// Costly point and hint lists for the matching, built from fixed seeds so that every run sees the
// same values.
#include "tests/engine/colliding_match_keys.h"

#include "glyphlib/buffer/char_buffer.h"

#include <cmath>
#include <cstring>
#include <random>

namespace zen_test {

namespace {

constexpr uint64_t mix_factor1 = 0xff51afd7ed558ccdULL;
constexpr uint64_t mix_factor2 = 0xc4ceb93fe53a87ceULL;

uint64_t odd_inverse(uint64_t odd)
{
    uint64_t inverse = odd;  // right in the low 3 bits; each step doubles the right bits
    for (int step = 0; step < 5; ++step) inverse *= 2 - odd * inverse;
    return inverse;
}

// A key whose mix has its 34 low bits zero; distinct seeds below 2^30 give distinct keys. The mix's
// last factor is even, so only hashes whose middle step comes out even are reachable: the seed sits
// above bit 33 of the hash, which keeps that bit clear.
uint64_t key_in_slot_zero(uint64_t seed)
{
    const uint64_t h = seed << 34;
    const uint64_t d = h ^ (h >> 33);
    const uint64_t c = ((d >> 1) * odd_inverse(mix_factor2 >> 1)) & ((uint64_t{1} << 63) - 1);
    const uint64_t b = c ^ (c >> 33);
    const uint64_t a = b * odd_inverse(mix_factor1);
    return a ^ (a >> 33);
}

float float_from_bits(uint32_t bits)
{
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

constexpr uint32_t negative_zero_bits = 0x80000000u;
constexpr int32_t hstem = 1;
constexpr int32_t vstem = 2;

}  // namespace

uint64_t hashed_index_mix(uint64_t h)
{
    h ^= h >> 33;
    h *= mix_factor1;
    h ^= h >> 33;
    h *= mix_factor2;
    h ^= h >> 33;
    return h;
}

void match_points::add(int16_t code, float px, float py)
{
    codes.push_back(code);
    x.push_back(px);
    y.push_back(py);
    ignore.push_back(0);
    found.push_back(9);
}

match_points costly_points(key_values how, int32_t n)
{
    match_points p;
    std::mt19937 random(4711);
    std::uniform_int_distribution<int32_t> coordinate(-30000, 30000);
    const uint64_t kind = hashed_index_mix(static_cast<uint64_t>(RWB_ANCHOR));
    for (uint64_t seed = 1; p.n() < n; ++seed) {
        const int16_t code = p.n() % 2 == 0 ? RWB_ANCHOR : RWB_SOFT_ANCHOR;
        switch (how) {
        case key_values::spread: {
            const auto x = static_cast<float>(coordinate(random));
            p.add(code, x, static_cast<float>(p.n()));  // the index as y keeps the keys distinct
            break;
        }
        case key_values::one_slot: {
            const uint64_t key = key_in_slot_zero(seed) ^ kind;
            const uint32_t x_bits = static_cast<uint32_t>(key >> 32);
            const uint32_t y_bits = static_cast<uint32_t>(key);
            const float x = float_from_bits(x_bits);
            const float y = float_from_bits(y_bits);
            // -0 hashes as 0, which is another slot; no NaN or infinity comes from a font
            if (!std::isfinite(x) || !std::isfinite(y) || x_bits == negative_zero_bits || y_bits == negative_zero_bits)
                continue;
            p.add(code, x, y);
            break;
        }
        case key_values::all_equal:
            p.add(code, 250, 700);
            break;
        case key_values::ascending:
            p.add(code, static_cast<float>(p.n() / 100), static_cast<float>(p.n() % 100));
            break;
        case key_values::descending:
            p.add(code, static_cast<float>(-p.n() / 100), static_cast<float>(-p.n() % 100));
            break;
        }
    }
    return p;
}

match_points ordinary_points(const match_points &costly)
{
    match_points p;
    for (int32_t i = 0; i < costly.n(); ++i) {
        if (i % 2 == 0) {
            const int32_t j = (i + 1) % costly.n();
            p.add(costly.codes[j], costly.x[j], costly.y[j]);
        } else {
            p.add(RWB_CONTROL, static_cast<float>(i), -7.0f);
        }
    }
    return p;
}

void match_hints::add(int32_t t, int32_t p, int32_t w)
{
    type.push_back(t);
    position.push_back(p);
    width.push_back(w);
    found.push_back(9);
}

match_hints costly_hints(key_values how, int32_t n)
{
    match_hints h;
    std::mt19937 random(815);
    std::uniform_int_distribution<int32_t> value(-30000, 30000);
    for (uint64_t seed = 1; h.n() < n; ++seed) {
        switch (how) {
        case key_values::spread:
            h.add(hstem, value(random), h.n());  // the index as width keeps the stems distinct
            break;
        case key_values::one_slot: {
            const uint64_t key = key_in_slot_zero(seed);
            h.add(hstem, static_cast<int32_t>(static_cast<uint32_t>(key)), static_cast<int32_t>(key >> 32));
            break;
        }
        case key_values::all_equal:
            h.add(hstem, 100, 20);
            break;
        case key_values::ascending:
            h.add(hstem, h.n() / 50, h.n() % 50);
            break;
        case key_values::descending:
            h.add(hstem, -h.n() / 50, -h.n() % 50);
            break;
        }
    }
    return h;
}

match_hints ordinary_hints(const match_hints &costly)
{
    match_hints h;
    for (int32_t i = 0; i < costly.n(); ++i) {
        const int32_t j = (i + 1) % costly.n();
        if (i % 2 == 0)
            h.add(costly.type[j], costly.position[j], costly.width[j]);
        else
            h.add(vstem, i, 20);
    }
    return h;
}

}  // namespace zen_test
