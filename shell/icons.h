#pragma once
#include <QIcon>

namespace korvane::shell {

// The map window's icon: the program icon's 32 x 32 image as the large one and the small
// window icon's 16 x 16 one, both our own 16-colour pictures of a minibus.
QIcon mapWindowIcon();

// The program icon with both of its images (32 x 32 and 16 x 16), as the About window shows it.
QIcon programIcon();

}  // namespace korvane::shell
