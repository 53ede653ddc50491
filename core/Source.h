#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <vector>

// An acquisition source: the readings of one recording as the recorder stored them.
class TSource {
public:
    // One acquired reading.
    struct acqDataStruct {
        std::uint16_t ps = 0;   // systolic, mmHg
        std::uint16_t pd = 0;   // diastolic, mmHg
        std::uint16_t fc = 0;   // heart rate
        TDateTime time = 0.0;
        std::uint8_t mode = 0;  // 1 manual, 2 repeated, 3 repeated manual
        std::uint8_t error = 0; // recorder error bits
    };

    virtual ~TSource() = default;

    // A copy of the acquired readings.
    virtual std::vector<acqDataStruct> getData() const { return data; }

    std::vector<acqDataStruct> data;  // in file order

protected:
    TSource() = default;
};
