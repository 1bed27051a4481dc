#include "display/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace korvane::display {

void adviseHugePages(QImage& image) {
#ifdef MADV_HUGEPAGE
    if (image.isNull()) {
        return;
    }
    // The whole pages within the pixels: the advice applies to whole pages only.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(image.bits());
    const uintptr_t end = start + static_cast<uintptr_t>(image.sizeInBytes());
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t last = end / page * page;
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)image;
#endif
}

}  // namespace korvane::display
