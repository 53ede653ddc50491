#pragma once

#include <QString>

// File masks as the system's file listings use them: "*" any run of characters, "?" one character,
// everything else literal ("PAC[1].*" has no character class), compared ignoring case.
bool matchesMask(const QString& name, const QString& mask);
