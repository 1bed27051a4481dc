#pragma once
#include <cstdint>

// The vector kernels of the planning's innermost loops are compiled for AVX2 with a function
// target, and called only once the processor is known to have it: the rest of the program stays
// within the x86-64 baseline, so that it runs on any x86-64 processor.
#if defined(__x86_64__)
#define KORVANE_AVX2_KERNELS 1
#define KORVANE_AVX2 __attribute__((target("avx2")))
#else
#define KORVANE_AVX2_KERNELS 0
#endif

namespace korvane::planning {

// Which instructions a loop that has a vector kernel runs on. Each such loop keeps a plain kernel
// that makes the same operations on the same operands in the same order, each correctly rounded
// (no fused multiply-add, which the build never generates, and no approximate root or quotient),
// so both give the same bits; the tests run both on the same inputs and compare them.
enum class Kernel : int8_t {
    scalar,  // any processor
    avx2,    // only where the processor has AVX2 (fastestKernel says so)
};

// AVX2 when the processor running the program has it, else scalar.
Kernel fastestKernel();

}  // namespace korvane::planning
