#pragma once

#include <QString>

// Whether an existing file can be stored as a voice clip: it must hold MP3 audio. When it
// cannot, a box says why (empty, or not MP3) and that the clip stays as it was.
bool CheckClipFile(const QString &path);
