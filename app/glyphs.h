#pragma once

#include <QImage>
#include <vector>

// The 32 x 32 images of the main window's actions, by image index: 0 record, 1 stop,
// 2 play, 3 store the file into the clip, 4 save the settings, 5 test the display, 6 filter.
std::vector<QImage> ActionGlyphs();
