// SPDX-License-Identifier: MIT
#pragma once

#include "tutor/view.h"

#include <QColor>

#include <array>

class QLineEdit;
class Memo;
class RadioGroup;
class QWidget;

// The tutor's window operations over the real widgets, with the event rules
// the tutor relies on:
// - setting a cell's text to a different text raises its change handling once,
//   inside the call; the same text raises nothing (QLineEdit does both);
// - disabling the focused cell leaves the focus on the window itself, with no
//   control focused (Qt alone would move it on to the next control).
class WidgetView final : public TutorView {
public:
    WidgetView(QWidget *window, const std::array<QLineEdit *, kCellCount + 1> &cells, Memo *memo, RadioGroup *group);

    QString CellText(int cell) const override;
    void SetCellText(int cell, const QString &text) override;
    void SetFontColor(int cell, TColor color) override;
    void SetCellEnabled(int cell, bool enabled) override;
    void SetPanelLine(int line, const QString &text) override;
    int SelectedIndex() const override;

    // The font colour a cell shows.
    QColor FontColor(int cell) const;

private:
    QWidget *m_window;
    std::array<QLineEdit *, kCellCount + 1> m_cells;
    Memo *m_memo;
    RadioGroup *m_group;
};
