#pragma once

#include "reader/reader_key.h"

#include <cstdint>

// The decoder's key for a physical key, given as a Linux input event code (an X keycode
// minus 8). Going by position keeps a reader's codes the same under any keyboard layout.
ReaderKey ReaderKeyOfEvdevCode(uint32_t code);
