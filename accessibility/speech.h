// SPDX-License-Identifier: MIT
#pragma once

#include "announcer.h"
#include "spokenlesson.h"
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
//   accepted, at a new exercise its factors, the instruction with the numbers
//   it works on, the cell that is open now and the key that goes there;
// - the open cell: the numbers of its step and what the cell takes;
// - the panel: the message, the instruction with its numbers and the open
//   cell. A screen reader follows the panel's changes of text there from the
//   window, so this is where it stands when asked where the learner is
//   after a right digit.
// A wrong digit or a rejected text is announced at once, with its hint in
// words for the ear, and the panel tells it until the next entry; so is the
// new exercise after a base change, where the focus is on the base group.
// The numbers come from the exercise record (SpokenLesson); the instruction
// and the messages from the panel's lines.
// The descriptions are set once the window has finished each handler, and at
// once for the exercise already on the board.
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
    QString Message() const;

    QWidget *m_window;
    std::array<QLineEdit *, kCellCount + 1> m_cells;
    const Memo *m_memo;
    QWidget *m_panel;
    const RadioGroup *m_group;
    const TExercise &m_exercise;
    SpokenLesson m_spoken;
    Announcer m_announcer;
    // The descriptions the controls were given with their names.
    std::array<QString, kCellCount + 1> m_cellDescriptions;
    QString m_panelDescription;
    QMetaObject::Connection m_handled;
    int m_openCell = 0;
    int m_lastItem = -1;
};
