// SPDX-License-Identifier: MIT
#pragma once

#include "tutor/view.h"
#include "window/form1.h"

#include <QObject>
#include <QStringList>

#include <array>

class QLineEdit;
class QWidget;
class Memo;
class RadioGroup;

// What the window tells a screen reader about the lesson, besides the names
// of its controls. A screen reader speaks the name and the description of the
// control that gets the focus, and again when asked where the learner is; so
// after every handler the descriptions are set from what the board shows:
// - the window, where the focus rests after a right digit: that the digit was
//   accepted, the instruction and the cell that is open now;
// - the open cell: the message and the carry line after a wrong digit or a
//   rejected text, before what the cell takes;
// - the selected item of the base group, where the focus is after a base
//   change: the new exercise with its instruction.
// The texts are derived from the panel's lines and the cells' states only;
// the tutor knows nothing of them. The descriptions are set once the window
// has finished each handler, and at once for the exercise already on the
// board.
class Speech {
public:
    explicit Speech(TForm1 &form);
    ~Speech();
    Speech(const Speech &) = delete;
    Speech &operator=(const Speech &) = delete;

private:
    void Update(LessonEvent event);
    int OpenCell() const;
    QString Instruction() const;

    QWidget *m_window;
    std::array<QLineEdit *, kCellCount + 1> m_cells;
    const Memo *m_memo;
    const RadioGroup *m_group;
    // The descriptions the controls were given with their names.
    std::array<QString, kCellCount + 1> m_cellDescriptions;
    QStringList m_itemDescriptions;
    QMetaObject::Connection m_handled;
    int m_openCell = 0;
    int m_announcedItem = -1;
    int m_lastItem = -1;
};
