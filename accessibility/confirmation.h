// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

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

    // The window now has the focus with text as its description.
    void Watch(const QString &text);
    // Nothing is pending any more (the learner has gone on).
    void Stop();

    // Called by the window's interface when a tool reads its description.
    void DescriptionRead();

private:
    void Tick();
    // Whether the event loop stood still since the last tick; starts the
    // watch after a hold-up if so.
    bool HeldUp();

    QPointer<QWidget> m_window;
    std::function<void(const QString &)> m_announce;
    QTimer m_ticks;
    QElapsedTimer m_watched;
    QElapsedTimer m_lastTick;
    // Since the last hold-up; invalid while there was none.
    QElapsedTimer m_sinceHoldUp;
    // Since the description was read with no hold-up pending; invalid until.
    QElapsedTimer m_sinceRead;
    QString m_text;
    bool m_readAfterHoldUp = false;
};
