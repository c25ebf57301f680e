// SPDX-License-Identifier: MIT
#include "displaycheck.h"

// In a browser the page is the display.
std::optional<QString> DisplayProblem(const QString &, const QString &, const QString &)
{
    return std::nullopt;
}
