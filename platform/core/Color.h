#pragma once

#include <cstdint>

// A colour as the system stores it: 0x00BBGGRR (blue in the high byte, red in the low one).
using TColor = std::uint32_t;
