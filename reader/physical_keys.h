#pragma once

#include <cstdint>

// The Windows virtual-key code of a physical key, given as a Linux input event code (an X
// keycode minus 8). Going by position keeps a reader's codes the same under any keyboard
// layout. Keys without a code give 0.
uint16_t VirtualKeyOfEvdevCode(uint32_t code);
