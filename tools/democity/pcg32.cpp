/*
 * Produces repeatable random draws: every derived draw goes through next(), which advances the
 * shared state, so adding or reordering calls changes all later results.
 */
#include "tools/democity/pcg32.h"

namespace korvane::democity {

// The increment is forced odd, which the generator needs for its full period.
Pcg32::Pcg32(uint64_t seed, uint64_t stream) : m_increment((stream << 1) | 1) {
    next();
    m_state += seed;
    next();
}

uint32_t Pcg32::next() {
    const uint64_t old = m_state;
    m_state = old * 6364136223846793005ULL + m_increment;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<uint32_t>(old >> 59);
    // The mask keeps the left shift at 0 when rotation is 0; shifting by 32 would be undefined.
    return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

int Pcg32::uniform(int lo, int hi) {
    const uint32_t range = static_cast<uint32_t>(hi - lo) + 1;
    if (range == 0) {
        return static_cast<int>(next());
    }
    // Reject the few values that would make the low residues more likely.
    const uint32_t threshold = (0u - range) % range;
    // For a range of 6 the threshold is 4, so values 0 to 3 are redrawn.
    while (true) {
        const uint32_t value = next();
        if (value >= threshold) {
            return lo + static_cast<int>(value % range);
        }
    }
}

double Pcg32::uniformReal(double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(next()) / 4294967296.0);
}

bool Pcg32::chance(int numerator, int denominator) {
    return uniform(0, denominator - 1) < numerator;
}

}  // namespace korvane::democity
