// SPDX-License-Identifier: MIT
#pragma once

class TForm1;

// Gives every control of the window the name and description a screen reader
// speaks for it, in Slovak like everything on the screen: each cell by its
// row and the order of its digit, the base group, the panel, the banner by
// its own line, the labels by what they show.
void NameControls(TForm1 &form);
