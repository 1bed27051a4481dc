/*
 * Picks the kernel from the build target and the running processor.
 */
#include "planning/kernel.h"

namespace korvane::planning {

Kernel fastestKernel() {
#if KORVANE_AVX2_KERNELS
    return __builtin_cpu_supports("avx2") ? Kernel::avx2 : Kernel::scalar;
#else
    // Off x86-64, no AVX2 kernel is compiled.
    return Kernel::scalar;
#endif
}

}  // namespace korvane::planning
