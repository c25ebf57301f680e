// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

// Makes sure the screen reader says what the focus tells it as it comes to
// rest on the window (a right digit accepted), even when the program was held
// up while the screen reader was asking about it.
//
// Orca asks the program about every event it presents, synchronously, and the
// AT-SPI client library gives up on a call after 800 ms; from then on it takes
// the program's objects for dead until the program answers again, and Orca
// drops what it was presenting without a word. On a loaded machine the
// program can be held up that long between raising the focus event and
// answering Orca's questions about it: the confirmation is then lost (Orca
// has already taken the window for the focus, so the same focus raised again
// would be ignored as well).
//
// So, while a confirmation is pending, the event loop is timed: a hold-up
// long enough for a call to have timed out means the confirmation may have
// been lost, and it is then said again through the notification (announce),
// unless a screen reader has read the window's description after the hold-up
// (it was presenting it then). Without a hold-up nothing more is said, nor
// after one that comes a while after the description was read. The
// window answers assistive tools through an interface of its own that reads
// as Qt's does and tells of those reads.
class Confirmation : public QObject {
public:
    // Milliseconds on a clock that only goes forward.
    using Clock = std::function<qint64()>;

    // The interval at which the event loop is timed while a confirmation is
    // pending.
    static constexpr int kTickMs = 100;
    // How long the event loop may stand still before a screen reader's call
    // may have timed out: the AT-SPI client library's 800 ms, less a margin
    // for the timer's own lateness.
    static constexpr int kHoldUpMs = 700;
    // How long a screen reader has after a hold-up to read the window's
    // description again before the confirmation is said anew.
    static constexpr int kGraceMs = 1500;
    // How long a confirmation is watched without a hold-up.
    static constexpr int kWatchMs = 5000;
    // How long after a screen reader read the window's description, the
    // program not held up meanwhile, the confirmation counts as said.
    static constexpr int kSettledMs = 1000;

    Confirmation(QWidget &window, std::function<void(const QString &)> announce);
    ~Confirmation() override;
    Confirmation(const Confirmation &) = delete;
    Confirmation &operator=(const Confirmation &) = delete;

    // The confirmation of window, or null.
    static Confirmation *Of(const QWidget &window);

    // Times the event loop on clock from the next Watch on; the program keeps
    // the monotonic clock it starts with. Lets a test decide alone how long
    // the loop stood still, whatever the machine does meanwhile.
    void SetClock(Clock clock);

    // The window now has the focus with text as its description.
    void Watch(const QString &text);
    // Nothing is pending any more (the learner has gone on).
    void Stop();

    // Called by the window's interface when a tool reads its description.
    void DescriptionRead();

    // One timing of the event loop while a confirmation is pending (the
    // timer's work; nothing otherwise). A test on a clock of its own calls it
    // as the timer would.
    void Tick();

private:
    // Whether the event loop stood still from the last tick to now; starts
    // the watch after a hold-up if so.
    bool HeldUp(qint64 now);

    QPointer<QWidget> m_window;
    std::function<void(const QString &)> m_announce;
    Clock m_clock;
    QTimer m_ticks;
    // Times on m_clock.
    qint64 m_watched = 0;
    qint64 m_lastTick = 0;
    // The last hold-up; none while there was none.
    std::optional<qint64> m_holdUp;
    // When the description was read with no hold-up pending; none until.
    std::optional<qint64> m_read;
    QString m_text;
    bool m_readAfterHoldUp = false;
};
