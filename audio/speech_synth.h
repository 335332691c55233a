#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// Speech from espeak-ng's Czech voice, as 16-bit mono PCM at the rate asked for. The library
// keeps one state for the process: calls are serialised, and it is set up at the first call.
// EAuException when the library or its Czech voice cannot be used.
std::vector<int16_t> SynthesiseSpeech(const QString &text, uint32_t rate);
