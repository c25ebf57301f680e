// SPDX-License-Identifier: MIT
#pragma once

// The board as the learner sees it, read off the real window: every cell's
// text, state and ink, the panel's lines, the focus, the base; and a readable
// report of how two boards differ.

#include "window/form1.h"
#include "window/memo.h"
#include "window/radiogroup.h"

#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QString>
#include <QStringList>

#include <array>
#include <string>
#include <vector>

namespace walk {

// Who has the keyboard focus inside the window.
enum Focus : int {
    kNoControl = 0, // nobody, or the window itself
    // 1 to 25: the cell of that number
    kRadioItem = 100, // + item index
    kMemo = 200,
    kOtherControl = 300,
};

struct BoardState {
    std::array<QString, kCellCount + 1> text; // [1..25]
    std::array<bool, kCellCount + 1> enabled{};
    std::array<QRgb, kCellCount + 1> ink{}; // font colour of each cell
    QStringList lines;                      // every line of Memo1
    int selected = -1;                      // RadioGroup1's selected index
    int checked = -1;                       // the one item shown checked, -1 if not exactly one
    int base = 0;                           // TExercise::Base as the record holds it
    int reseeds = 0;
    int focus = kNoControl;

    bool operator==(const BoardState &) const = default;
};

inline int FocusOf(const TForm1 &form)
{
    const QWidget *widget = form.focusWidget();
    if (!widget || widget == &form)
        return kNoControl;
    for (int cell = 1; cell <= kCellCount; ++cell) {
        if (widget == form.Edit(cell))
            return cell;
    }
    for (int i = 0; i < form.RadioGroup1->ItemCount(); ++i) {
        if (widget == form.RadioGroup1->Item(i))
            return kRadioItem + i;
    }
    if (widget == form.Memo1)
        return kMemo;
    return kOtherControl;
}

// reseeds is what the form's random source reports; the board cannot show it.
inline BoardState ReadBoard(const TForm1 &form, int reseeds)
{
    BoardState board;
    for (int cell = 1; cell <= kCellCount; ++cell) {
        const QLineEdit *edit = form.Edit(cell);
        board.text[cell] = edit->text();
        board.enabled[cell] = edit->isEnabled();
        board.ink[cell] = edit->palette().color(QPalette::Active, QPalette::Text).rgba();
    }
    for (int line = 0; line < form.Memo1->LineCount(); ++line)
        board.lines << form.Memo1->Line(line);
    board.selected = form.RadioGroup1->ItemIndex();
    for (int i = 0; i < form.RadioGroup1->ItemCount(); ++i) {
        if (form.RadioGroup1->Item(i)->isChecked())
            board.checked = board.checked == -1 ? i : -2;
    }
    if (board.checked < 0)
        board.checked = -1;
    board.base = form.Exercise.Base;
    board.reseeds = reseeds;
    board.focus = FocusOf(form);
    return board;
}

inline std::string Quote(const QString &text)
{
    return '"' + text.toStdString() + '"';
}

inline std::string FocusName(int focus)
{
    if (focus == kNoControl)
        return "no control";
    if (focus <= kCellCount)
        return "Edit" + std::to_string(focus);
    if (focus >= kRadioItem && focus < kMemo)
        return "radio item " + std::to_string(focus - kRadioItem);
    return focus == kMemo ? "Memo1" : "another control";
}

// Every way in which the board differs from the expected one, readably.
inline std::vector<std::string> Differences(const BoardState &expected, const BoardState &actual)
{
    std::vector<std::string> out;
    for (int cell = 1; cell <= kCellCount; ++cell) {
        const std::string name = "Edit" + std::to_string(cell);
        if (expected.text[cell] != actual.text[cell])
            out.push_back(name + " holds " + Quote(actual.text[cell]) + ", expected " + Quote(expected.text[cell]));
        if (expected.enabled[cell] != actual.enabled[cell])
            out.push_back(name + (actual.enabled[cell] ? " is enabled" : " is disabled") + ", expected the opposite");
        if (expected.ink[cell] != actual.ink[cell])
            out.push_back(name + " has ink " + QColor::fromRgba(actual.ink[cell]).name().toStdString() + ", expected "
                          + QColor::fromRgba(expected.ink[cell]).name().toStdString());
    }
    if (expected.lines.size() != actual.lines.size())
        out.push_back("Memo1 has " + std::to_string(actual.lines.size()) + " lines, expected "
                      + std::to_string(expected.lines.size()));
    for (int line = 0; line < std::min(expected.lines.size(), actual.lines.size()); ++line) {
        if (expected.lines[line] != actual.lines[line])
            out.push_back("line " + std::to_string(line) + " reads " + Quote(actual.lines[line]) + ", expected "
                          + Quote(expected.lines[line]));
    }
    if (expected.selected != actual.selected)
        out.push_back("selected item " + std::to_string(actual.selected) + ", expected "
                      + std::to_string(expected.selected));
    if (expected.checked != actual.checked)
        out.push_back("checked item " + std::to_string(actual.checked) + ", expected "
                      + std::to_string(expected.checked));
    if (expected.base != actual.base)
        out.push_back("Base " + std::to_string(actual.base) + ", expected " + std::to_string(expected.base));
    if (expected.reseeds != actual.reseeds)
        out.push_back(std::to_string(actual.reseeds) + " reseeds, expected " + std::to_string(expected.reseeds));
    if (expected.focus != actual.focus)
        out.push_back("focus on " + FocusName(actual.focus) + ", expected on " + FocusName(expected.focus));
    return out;
}

// The problems one per line, for a failure report.
inline std::string Joined(const std::vector<std::string> &problems)
{
    std::string all;
    for (const std::string &problem : problems)
        all += problem + '\n';
    return all;
}

} // namespace walk
