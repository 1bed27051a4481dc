#pragma once
#include <QImage>
#include <cstddef>

namespace korvane::display {

// Asks the kernel to back memory with huge pages where it offers them on request. A large map's
// file and pixels are written all at once (when the file is read and decoded, and when the
// working surface takes its own pixels at the first drawing), and a page fault for each 4 KiB
// of fresh memory costs more than the writing itself; in huge pages that is a few hundred
// faults instead of tens of thousands. Only advice: untouched memory still takes none, and
// where huge pages are off or not offered nothing changes.
void adviseHugePages(void* data, size_t bytes);
void adviseHugePages(QImage& image);  // its pixels

}  // namespace korvane::display
