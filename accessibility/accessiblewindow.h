// SPDX-License-Identifier: MIT
#pragma once

#include "guard.h"
#include "opencellkey.h"
#include "speech.h"

class TForm1;

// Everything the window offers to assistive tools, made for one window: the
// names and descriptions of its controls, what it says about the lesson as it
// goes on, and the key that takes the focus to the open cell. Lives no longer
// than the window.
class AccessibleWindow {
public:
    explicit AccessibleWindow(TForm1 &form);

private:
    // The names first: the lesson's texts extend the descriptions given there.
    struct Named {
        explicit Named(TForm1 &form);
    } m_named;
    Speech m_speech;
    OpenCellKey m_openCellKey;
};
