// SPDX-License-Identifier: MIT
#include "struts.h"

// Without xcb the docks cannot be asked; Qt's own free area stands.
std::optional<QRect> StrutFreeArea(const QScreen &)
{
    return std::nullopt;
}
