#pragma once
#include <cstdint>

namespace korvane::democity {

// A small permuted congruential generator (PCG-XSH-RR, 64-bit state, 32-bit output). The demo city
// must come out the same on every machine, and the standard library's distributions are not
// specified bit for bit, so the generator and its few derived draws are our own.
class Pcg32 {
public:
    explicit Pcg32(uint64_t seed, uint64_t stream = 0x5851F42D4C957F2DULL);

    uint32_t next();
    // A whole number from lo to hi inclusive (hi >= lo), without modulo bias.
    int uniform(int lo, int hi);
    // A double from lo to hi (hi excluded), from 32 random bits.
    double uniformReal(double lo, double hi);
    // True with probability numerator / denominator.
    bool chance(int numerator, int denominator);

private:
    uint64_t m_state = 0;
    uint64_t m_increment = 0;
};

}  // namespace korvane::democity
