// SPDX-License-Identifier: MIT
#include "confirmation.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QWidget>

namespace {

// Marks the window whose interface tells of the reads of its description.
constexpr const char *kWatchedProperty = "nasobenie-confirmation";

// Qt's own interface of a plain window, which also tells the confirmation of
// each read of the window's description.
class WatchedWindow : public QAccessibleWidget {
public:
    explicit WatchedWindow(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Client)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description) {
            if (Confirmation *confirmation = Confirmation::Of(*widget()))
                confirmation->DescriptionRead();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *WatchedWindowInterface(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType() || !object->property(kWatchedProperty).value<QObject *>())
        return nullptr;
    return new WatchedWindow(static_cast<QWidget *>(object));
}

Confirmation::Clock MonotonicClock()
{
    QElapsedTimer started;
    started.start();
    return [started] {
        return started.elapsed();
    };
}

} // namespace

Confirmation::Confirmation(QWidget &window, std::function<void(const QString &)> announce)
    : m_window(&window)
    , m_announce(std::move(announce))
    , m_clock(MonotonicClock())
{
    QAccessible::installFactory(&WatchedWindowInterface);
    window.setProperty(kWatchedProperty, QVariant::fromValue<QObject *>(this));
    // Qt keeps the interface it made for the window until the window goes; one
    // made before the factory was there is dropped, so that the next one asked
    // for is made by it. No tool knows of it yet while the window is built.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&window);
    if (made && !dynamic_cast<WatchedWindow *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    m_ticks.setInterval(kTickMs);
    QObject::connect(&m_ticks, &QTimer::timeout, this, [this] { Tick(); });
}

Confirmation::~Confirmation()
{
    // The window's interface outlives this; it no longer tells of reads.
    if (m_window)
        m_window->setProperty(kWatchedProperty, QVariant());
}

Confirmation *Confirmation::Of(const QWidget &window)
{
    return dynamic_cast<Confirmation *>(window.property(kWatchedProperty).value<QObject *>());
}

void Confirmation::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

void Confirmation::Watch(const QString &text)
{
    m_text = text;
    m_readAfterHoldUp = false;
    m_holdUp.reset();
    m_read.reset();
    m_watched = m_lastTick = m_clock();
    m_ticks.start();
}

void Confirmation::Stop()
{
    m_ticks.stop();
    m_text.clear();
}

void Confirmation::DescriptionRead()
{
    if (!m_ticks.isActive())
        return;
    const qint64 now = m_clock();
    // A read answered as the program runs again may come before the tick
    // that would find the hold-up.
    HeldUp(now);
    if (m_holdUp)
        m_readAfterHoldUp = true;
    else
        m_read = now;
}

bool Confirmation::HeldUp(qint64 now)
{
    if (now - m_lastTick < kHoldUpMs)
        return false;
    m_lastTick = now;
    // Read just before this hold-up, the description may still have been
    // lost.
    m_holdUp = now;
    m_readAfterHoldUp = false;
    m_read.reset();
    return true;
}

void Confirmation::Tick()
{
    if (!m_ticks.isActive())
        return;
    // The learner has gone on to a cell (by the key or a click): the focus
    // tells of that now.
    if (!m_window || m_window->focusWidget() != m_window) {
        Stop();
        return;
    }
    const qint64 now = m_clock();
    if (HeldUp(now))
        return;
    m_lastTick = now;
    if (!m_holdUp) {
        if (now - m_watched >= kWatchMs || (m_read && now - *m_read >= kSettledMs))
            Stop();
        return;
    }
    if (m_readAfterHoldUp) {
        // Read again once the program answered: the screen reader is
        // presenting it. A later hold-up starts the watch over.
        m_holdUp.reset();
        m_watched = now;
        return;
    }
    if (now - *m_holdUp >= kGraceMs) {
        const QString text = m_text;
        Stop();
        m_announce(text);
    }
}
