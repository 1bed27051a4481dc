#pragma once
#include <QImage>

namespace korvane::display {

// Asks the kernel to back the image's pixels with huge pages where it offers them on request.
// A large map's pixels are written all at once (when decoded, and when the working surface
// takes its own at the first drawing), and a page fault for each 4 KiB of them costs more than
// the writing itself; in huge pages that is a few hundred faults instead of tens of thousands.
// Only advice: untouched pixels still take no memory, and where huge pages are off or not
// offered nothing changes.
void adviseHugePages(QImage& image);

}  // namespace korvane::display
