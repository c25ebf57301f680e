// SPDX-License-Identifier: MIT
#include "accessiblewindow.h"

#include "names.h"

// Construction does all the work: controls are named before m_speech is built.
AccessibleWindow::Named::Named(TForm1 &form)
{
    NameControls(form);
}

AccessibleWindow::AccessibleWindow(TForm1 &form)
    : m_named(form)
    , m_speech(form)
{
}
