// SPDX-License-Identifier: MIT
#include "delivery.h"

#include "announcer.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QWidget>

namespace {

// Marks the widgets whose reads a delivery watches: the window and the
// notification.
constexpr const char *kWatchedProperty = "nasobenie-delivery";

QAccessibleInterface *WatchedWindowInterface(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType() || !static_cast<QWidget *>(object)->isWindow()
        || !object->property(kWatchedProperty).value<QObject *>())
        return nullptr;
    // The window carries the message in its description.
    return new WatchedAccessible(static_cast<QWidget *>(object), QAccessible::Client, {QAccessible::Description});
}

Delivery::Clock MonotonicClock()
{
    QElapsedTimer started;
    started.start();
    return [started] {
        return started.elapsed();
    };
}

} // namespace

WatchedAccessible::WatchedAccessible(QWidget *widget, QAccessible::Role role, QList<QAccessible::Text> kinds)
    : QAccessibleWidget(widget, role)
    , m_kinds(std::move(kinds))
{
}

QString WatchedAccessible::text(QAccessible::Text kind) const
{
    if (m_kinds.contains(kind)) {
        if (Delivery *delivery = Delivery::Of(*widget()))
            delivery->Read(*widget());
    }
    return QAccessibleWidget::text(kind);
}

Delivery::Delivery(QWidget &window, Announcer &announcer)
    : m_window(&window)
    , m_announcer(announcer)
    , m_notification(announcer.Notification())
    , m_clock(MonotonicClock())
{
    QAccessible::installFactory(&WatchedWindowInterface);
    const QVariant watched = QVariant::fromValue<QObject *>(this);
    window.setProperty(kWatchedProperty, watched);
    if (m_notification)
        m_notification->setProperty(kWatchedProperty, watched);
    // Qt keeps the interface it made for the window until the window goes; one
    // made before the factory was there is dropped, so that the next one asked
    // for is made by it. No tool knows of it yet while the window is built.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&window);
    if (made && !dynamic_cast<WatchedAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    m_ticks.setInterval(kTickMs);
    QObject::connect(&m_ticks, &QTimer::timeout, this, [this] { Tick(); });
}

Delivery::~Delivery()
{
    // The interfaces outlive this; they no longer tell of reads.
    for (QWidget *carrier : {m_window.data(), m_notification.data()}) {
        if (carrier)
            carrier->setProperty(kWatchedProperty, QVariant());
    }
}

Delivery *Delivery::Of(const QWidget &carrier)
{
    return dynamic_cast<Delivery *>(carrier.property(kWatchedProperty).value<QObject *>());
}

void Delivery::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

void Delivery::Told(const QString &text)
{
    Watch(text, m_window);
}

void Delivery::Announced(const QString &text)
{
    Watch(text, m_notification);
}

void Delivery::Watch(const QString &text, QWidget *carrier)
{
    if (!m_window)
        return;
    m_text = text;
    m_focus = m_window->focusWidget();
    m_repeats = 0;
    m_unheardRepeats = 0;
    Begin(carrier);
}

void Delivery::Begin(QWidget *carrier)
{
    m_carrier = carrier;
    m_lost = false;
    m_askedWhenHeld = false;
    m_heldUp.reset();
    m_read.reset();
    m_watched = m_lastTick = m_clock();
    m_ticks.start();
}

void Delivery::Stop()
{
    m_ticks.stop();
    m_text.clear();
    m_carrier = nullptr;
}

void Delivery::Read(const QWidget &carrier)
{
    if (!m_ticks.isActive() || &carrier != m_carrier)
        return;
    const qint64 now = m_clock();
    // A read answered as the program runs again may come before the tick
    // that would find the hold-up; it belongs to the backlog, which shows
    // that the screen reader was still asking about the message when the
    // program stood still.
    if (HeldUp(now) || (m_heldUp && now - *m_heldUp < kBacklogMs)) {
        m_askedWhenHeld = m_lost;
        return;
    }
    // Asked and answered at once: the screen reader is presenting the message
    // now, after any hold-up that came before.
    m_read = now;
    m_lost = false;
}

bool Delivery::HeldUp(qint64 now)
{
    if (now - m_lastTick < kHoldUpMs)
        return false;
    const qint64 began = m_lastTick;
    m_lastTick = now;
    m_heldUp = now;
    if (m_read && began - *m_read >= kSettledMs) {
        // Presented in peace before: the screen reader had the message.
        Stop();
    } else {
        m_lost = true;
        m_askedWhenHeld = false;
        m_read.reset();
    }
    return true;
}

void Delivery::Tick()
{
    if (!m_ticks.isActive())
        return;
    // The learner has gone on (by a key or a click): the focus tells of that
    // now.
    if (!m_window || m_window->focusWidget() != m_focus) {
        Stop();
        return;
    }
    const qint64 now = m_clock();
    if (HeldUp(now))
        return;
    m_lastTick = now;
    if (m_lost) {
        if (now - *m_heldUp < kCalmMs)
            return;
        // A message the screen reader was still asking about when the
        // program stood still was dropped, not said: saying it again cannot
        // make it heard a third time, and does not count, up to a bound.
        if (m_askedWhenHeld && m_unheardRepeats < kMostUnheardRepeats) {
            ++m_unheardRepeats;
        } else if (m_repeats == kMostRepeats) {
            Stop();
            return;
        } else {
            ++m_repeats;
        }
        const QString text = m_text;
        m_announcer.Say(text);
        Begin(m_notification);
        return;
    }
    if ((m_read && now - *m_read >= kSettledMs) || now - m_watched >= kWatchMs)
        Stop();
}
