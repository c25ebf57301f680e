// SPDX-License-Identifier: MIT
#pragma once

#include "announcer.h"
#include "delivery.h"
#include "spokenlesson.h"
#include "tutor/tutor.h"
#include "tutor/view.h"
#include "window/form1.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QShortcut>

#include <array>
#include <memory>

class QLineEdit;
class QWidget;

// What the window tells a screen reader about the lesson, besides the names
// of its controls, each thing once a step. A screen reader speaks the name
// and the description of the control that gets the focus, and again when
// asked where the learner is; so after every handler the descriptions are
// set from what the tutor worked out for it (the lesson event), never from
// the panel's texts:
// - the window, where the focus rests after a right digit: that the digit was
//   accepted, at a new exercise its factors, and the step. Until the learner
//   has worked one exercise whole, the step is its instruction, the cell
//   that is open now and the key that goes there; from then on only a step
//   without numbers (a carry copied down) says its instruction, since the
//   learner goes on by the key anyway;
// - the open cell, which the key reaches: the numbers of its step, said here
//   alone (a step without numbers keeps the cell's own description);
// - the panel: the message, the instruction, the numbers, the open cell and
//   the key. A screen reader follows the panel's changes of text there from
//   the window, so this is where it stands when asked where the learner is
//   after a right digit.
// An entry that is not right is announced at once, with the carry coming in
// and the hint in words for the ear, and the panel tells it until the next
// entry; so is the new exercise after a base change, where the focus is on
// the base group. The hint once said is one key away: RepeatKey() says it
// again, and the first hint tells of that key. A key held down (its
// auto-repeat) is one mistake, announced once.
// The descriptions are set once the window has finished each handler, and at
// once for the exercise already on the board. What the window's description
// tells as the focus comes to rest on it, and every announcement, is said
// again through the notification should the program have been held up long
// enough for the screen reader to lose it (see Delivery).
class Speech {
public:
    // F3, beside the key that goes to the open cell.
    static QKeySequence RepeatKey();

    explicit Speech(TForm1 &form);
    ~Speech();
    Speech(const Speech &) = delete;
    Speech &operator=(const Speech &) = delete;

private:
    class HeldKey;

    void Update(const TLessonEvent &event);
    void Announce(const QString &message);
    void Repeat();
    QString Instruction() const;
    QString Brief(const QString &numbers) const;

    QWidget *m_window;
    std::array<QLineEdit *, kCellCount + 1> m_cells;
    QWidget *m_panel;
    SpokenLesson m_spoken;
    Announcer m_announcer;
    Delivery m_delivery;
    std::unique_ptr<HeldKey> m_heldKey;
    // Made here, owned by the window.
    QPointer<QShortcut> m_repeatKey;
    // The descriptions the controls were given with their names.
    std::array<QString, kCellCount + 1> m_cellDescriptions;
    QString m_panelDescription;
    QMetaObject::Connection m_handled;
    // How the exercise on the board began, and what its open step works on.
    TStart m_start = TStart::StartUp;
    TStepWork m_open;
    // Whether the learner has worked one exercise whole.
    bool m_practised = false;
    // The message of the last entry in the open step.
    QString m_message;
    bool m_repeatKeyTold = false;
};
