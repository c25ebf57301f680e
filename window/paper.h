// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>

// A cell of the grid, drawn as a box on a sheet of paper in colours of its
// own, whatever the desktop's colour scheme, style or platform theme: so the
// factor digits in black and in red always stand on white, and a dark or
// high-contrast desktop cannot hide them. Only the edge of the box takes
// account of the window around it, so that the box stands out from it.
//
// The three states of an answer cell read at a glance:
// - open (enabled, editable): white, with a bold inner edge;
// - waiting or done (disabled): shaded grey, a done digit in black on it;
// - a factor cell (enabled, read-only) is white like the open one, without
//   the bold edge.
// The cell that has the keyboard focus draws its inner edge in blue.
class PaperCell final : public QLineEdit {
public:
    explicit PaperCell(QWidget *parent);

    // What the layout's font colour (the window's text colour) is on the
    // paper: the desktop's own text colour where it reads well on white,
    // black where it does not (a dark scheme's light text).
    static QColor Ink(const QPalette &desktop);

protected:
    void paintEvent(QPaintEvent *event) override;
};
