// SPDX-License-Identifier: MIT
#pragma once

#include "tutor/view.h"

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
// the tutor knows nothing of them.
class Speech {
public:
    Speech(QWidget *window, const std::array<QLineEdit *, kCellCount + 1> &cells, const Memo *memo,
           const RadioGroup *group);

    enum class Occasion { NewExercise, Entry };

    // Spans one handler. Handlers run nested inside one another (setting a
    // cell's text runs its handler at once); the descriptions are set once,
    // when the outermost one is done.
    class Handling {
    public:
        Handling(Speech &speech, Occasion occasion);
        ~Handling();
        Handling(const Handling &) = delete;
        Handling &operator=(const Handling &) = delete;

    private:
        Speech &m_speech;
        Occasion m_occasion;
    };

private:
    void Update(Occasion occasion);
    int OpenCell() const;
    QString Instruction() const;

    QWidget *m_window;
    std::array<QLineEdit *, kCellCount + 1> m_cells;
    const Memo *m_memo;
    const RadioGroup *m_group;
    // The descriptions the controls were given with their names.
    std::array<QString, kCellCount + 1> m_cellDescriptions;
    QStringList m_itemDescriptions;
    int m_depth = 0;
    int m_openCell = 0;
    int m_announcedItem = -1;
    int m_lastItem = -1;
};
