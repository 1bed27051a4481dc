#pragma once
#include <QIcon>

// The map window's icon: icon 107's 32 x 32 image as the large one and icon 108 as the small
// one, both our own 16-colour pictures of a minibus.
QIcon mapWindowIcon();

// Icon 107 with both of its images (32 x 32 and 16 x 16), as the About window shows it.
QIcon programIcon();
