/*
 * Advises the kernel on the whole pages inside a buffer, with an image handled as its pixel
 * buffer.
 */
#include "display/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace korvane::display {

void adviseHugePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    // The whole pages within the memory: the advice applies to whole pages only.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(data);
    // Rounded inwards: with 4096-byte pages, start 5000 and 10000 bytes give 8192 to 12288.
    const uintptr_t first = (start + page - 1) / page * page;
    const uintptr_t last = (start + bytes) / page * page;
    // Within one page last can fall below first, and the unsigned length would wrap.
    if (data != nullptr && last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

void adviseHugePages(QImage& image) {
    if (!image.isNull()) {
        // bits() detaches, so an image sharing its pixels would be copied here.
        adviseHugePages(image.bits(), static_cast<size_t>(image.sizeInBytes()));
    }
}

}  // namespace korvane::display
