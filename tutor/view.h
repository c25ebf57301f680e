// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Font colours the tutor gives the factor cells. Until it gives one, a cell
// shows the layout's own colour, which the window sets as it makes the cell.
enum class TColor { clBlack, clRed };

// Cells are numbered as on the board: 1 to 6 are the factor cells, 7 to 25 the
// answer cells. Panel lines are numbered from 0.
constexpr int kFirstAnswerCell = 7;
constexpr int kLastAnswerCell = 25;
constexpr int kCellCount = 25;

// Lines of the message panel that the tutor writes.
enum PanelLine { InstructionLine0 = 0, InstructionLine1 = 1, InstructionLine2 = 2, CarryLine = 3, FeedbackLine = 4 };

// The few window operations the tutor works through. The window implements them
// over its real widgets; setting a cell's text to a different text runs that
// cell's change handling before the call returns.
class TutorView {
public:
    virtual QString CellText(int cell) const = 0;
    virtual void SetCellText(int cell, const QString &text) = 0;
    virtual void SetFontColor(int cell, TColor color) = 0;
    virtual void SetCellEnabled(int cell, bool enabled) = 0;
    virtual void SetPanelLine(int line, const QString &text) = 0;
    // Index of the selected item of the base group: 0 (base 2) to 8 (base 10).
    virtual int SelectedIndex() const = 0;

protected:
    ~TutorView() = default;
};
