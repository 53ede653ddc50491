#pragma once

#include <cstdint>

// A colour as the system stores it: 0x00BBGGRR, blue in the high byte (0xFF0000 is blue, 0x0000FF
// red). The study keeps its period colours this way and the report views persist them as integers,
// so the type lives here, below the widget libraries; platform/draw converts it for painting.
using TColor = std::int32_t;
