// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class Announcer;
class QWidget;

// Qt's own interface of a plain widget in role, which also tells the delivery
// that watches the widget (Delivery::Of) of each read of the texts it carries
// the message in (kinds).
class WatchedAccessible : public QAccessibleWidget {
public:
    WatchedAccessible(QWidget *widget, QAccessible::Role role, QList<QAccessible::Text> kinds);

    QString text(QAccessible::Text kind) const override;

private:
    QList<QAccessible::Text> m_kinds;
};

// Makes sure the screen reader says a message of the lesson however the
// program is held up while it does: a right digit's confirmation, told by the
// window's description as the focus comes to rest on it, and what the
// notification announces (a hint, the new exercise after a base change, a
// message said again by its key).
//
// Orca asks the program about every event it presents, synchronously, and the
// AT-SPI client library gives up on a call after 800 ms; from then on it takes
// the program's objects for dead until the program answers again, and Orca
// drops what it was presenting without a word, or with a part of it. On a
// loaded machine the program can be held up that long while the screen reader
// asks about the message: the message is then lost. The program cannot hear
// the speech, so it goes by what it sees of the questions:
// - while a message is pending, the event loop is timed; a hold-up of 700 ms
//   or more means a question asked meanwhile may have timed out;
// - the screen reader reading the message (the window's description, the
//   notification's name) promptly is the sign that it is presenting it, and a
//   hold-up that comes once it has done asking cannot take back what it has
//   by then: the message was said;
// - a read answered in the first moments after a hold-up proves nothing: it
//   is the backlog of questions asked while the program stood still, which
//   may all have timed out already;
// - so after any other hold-up, once the program has run a second without
//   one, the message is said again through the notification, and watched
//   the same way; a hold-up that takes the repeat too has it said once more;
// - a read in the backlog shows that the screen reader was still asking about
//   the message when the program stood still: it dropped the message rather
//   than said it.
// Without a hold-up nothing more is said. The message is said again at most
// twice, and at most twice more where the screen reader is seen to have
// dropped it, so a program held up for ever does not repeat for ever; the
// learner going on (the focus moving, a new message) ends the watch.
class Delivery : public QObject {
public:
    // Milliseconds on a clock that only goes forward.
    using Clock = std::function<qint64()>;

    // The interval at which the event loop is timed while a message is
    // pending.
    static constexpr int kTickMs = 100;
    // How long the event loop may stand still before a screen reader's call
    // may have timed out: the AT-SPI client library's 800 ms, less a margin
    // for the timer's own lateness.
    static constexpr int kHoldUpMs = 700;
    // Reads answered this soon after a hold-up are its backlog.
    static constexpr int kBacklogMs = 200;
    // How long after the last prompt read, the program not held up
    // meanwhile, the message counts as said: Orca asks its questions about
    // a message within milliseconds of each other (the name and description
    // of a notification six times over in 30 ms, speaking it between them),
    // so a pause this long means it has done asking.
    static constexpr int kSettledMs = 300;
    // How long the program runs without a hold-up before a message that may
    // have been lost is said again.
    static constexpr int kCalmMs = 1000;
    // How long a message is watched without a hold-up.
    static constexpr int kWatchMs = 5000;
    // How many times at most one message is said again, and how many times
    // more where the screen reader was asking about it when the program
    // stood still.
    static constexpr int kMostRepeats = 2;
    static constexpr int kMostUnheardRepeats = 2;

    // Watches the window's description and announcer's notification; says a
    // message again through announcer.
    Delivery(QWidget &window, Announcer &announcer);
    ~Delivery() override;
    Delivery(const Delivery &) = delete;
    Delivery &operator=(const Delivery &) = delete;

    // The delivery that watches the reads of carrier, or null.
    static Delivery *Of(const QWidget &carrier);

    // Times the event loop on clock from the next message on; the program
    // keeps the monotonic clock it starts with. Lets a test decide alone how
    // long the loop stood still, whatever the machine does meanwhile.
    void SetClock(Clock clock);

    // The window now has the focus with text as its description.
    void Told(const QString &text);
    // The notification now says text.
    void Announced(const QString &text);
    // Nothing is pending any more (the learner has gone on).
    void Stop();

    // Called by the interface of carrier (the window or the notification)
    // when a tool reads the text it carries.
    void Read(const QWidget &carrier);

    // One timing of the event loop while a message is pending (the timer's
    // work; nothing otherwise). A test on a clock of its own calls it as the
    // timer would.
    void Tick();

private:
    void Watch(const QString &text, QWidget *carrier);
    // Watching the message anew as carrier says it.
    void Begin(QWidget *carrier);
    // Whether the event loop stood still from the last tick to now; if so,
    // decides whether the message was said before it.
    bool HeldUp(qint64 now);

    QPointer<QWidget> m_window;
    Announcer &m_announcer;
    QPointer<QWidget> m_notification;
    Clock m_clock;
    QTimer m_ticks;
    QString m_text;
    // What tells the message now, and where the focus was when it was told.
    QPointer<QWidget> m_carrier;
    QPointer<QWidget> m_focus;
    int m_repeats = 0;
    int m_unheardRepeats = 0;
    // Times on m_clock.
    qint64 m_watched = 0;
    qint64 m_lastTick = 0;
    // The end of the last hold-up, while there was one.
    std::optional<qint64> m_heldUp;
    // The last prompt read of the message since the last hold-up.
    std::optional<qint64> m_read;
    // Whether a hold-up may have taken the message, and whether the screen
    // reader was asking about it then (a read in the hold-up's backlog).
    bool m_lost = false;
    bool m_askedWhenHeld = false;
};
