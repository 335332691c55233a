#pragma once

#include <QIODevice>
#include <QString>

// Why a voice clip cannot be played, or empty when it can: larger than the decoder takes, no
// MP3 audio in it, or mostly bytes that do not decode. The clip is read from its start and
// left there again.
QString ClipDecodeError(QIODevice &clip);
