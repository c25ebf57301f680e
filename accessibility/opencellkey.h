// SPDX-License-Identifier: MIT
#pragma once

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

class TForm1;

// A key that puts the keyboard focus on the open answer cell, from anywhere in
// the window. After a right digit the focus rests on the window itself, and a
// learner who cannot see the grid would otherwise have to find the open cell
// by Tab through the factor cells; with this key every digit costs two
// presses, the key and the digit, as a click and the digit do for a sighted
// learner. No handler moves the focus: only the learner's own key does.
class OpenCellKey {
public:
    // F2, the key that opens a cell for editing in a spreadsheet; neither the
    // window nor the screen reader gives it another meaning.
    static QKeySequence Key();

    explicit OpenCellKey(TForm1 &form);
    ~OpenCellKey();
    OpenCellKey(const OpenCellKey &) = delete;
    OpenCellKey &operator=(const OpenCellKey &) = delete;

private:
    // Made here, owned by the window.
    QPointer<QShortcut> m_shortcut;
};
