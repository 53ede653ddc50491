#pragma once

#include "platform/core/Exceptions.h"

// A report template that cannot be loaded or used: the message names the file and, for a template
// file, the line (0 when the fault is not in a file).
class EReportError : public Exception {
public:
    explicit EReportError(std::string message, int line = 0) : Exception(std::move(message)), m_line(line) {}
    int line() const noexcept { return m_line; }

private:
    int m_line;
};
