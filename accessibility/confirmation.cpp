// SPDX-License-Identifier: MIT
#include "confirmation.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// The interval at which the event loop is timed while a confirmation is
// pending.
constexpr int kTickMs = 100;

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
            if (auto *confirmation =
                    dynamic_cast<Confirmation *>(widget()->property(kWatchedProperty).value<QObject *>()))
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

} // namespace

Confirmation::Confirmation(QWidget &window, std::function<void(const QString &)> announce)
    : m_window(&window)
    , m_announce(std::move(announce))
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

void Confirmation::Watch(const QString &text)
{
    m_text = text;
    m_readAfterHoldUp = false;
    m_sinceHoldUp.invalidate();
    m_sinceRead.invalidate();
    m_watched.start();
    m_lastTick.start();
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
    // A read answered as the program runs again may come before the tick
    // that would find the hold-up.
    HeldUp();
    if (m_sinceHoldUp.isValid())
        m_readAfterHoldUp = true;
    else
        m_sinceRead.start();
}

bool Confirmation::HeldUp()
{
    if (m_lastTick.elapsed() < kHoldUpMs)
        return false;
    m_lastTick.start();
    // Read just before this hold-up, the description may still have been
    // lost.
    m_sinceHoldUp.start();
    m_readAfterHoldUp = false;
    m_sinceRead.invalidate();
    return true;
}

void Confirmation::Tick()
{
    // The learner has gone on to a cell (by the key or a click): the focus
    // tells of that now.
    if (!m_window || m_window->focusWidget() != m_window) {
        Stop();
        return;
    }
    if (HeldUp())
        return;
    m_lastTick.start();
    if (!m_sinceHoldUp.isValid()) {
        if (m_watched.elapsed() >= kWatchMs || (m_sinceRead.isValid() && m_sinceRead.elapsed() >= kSettledMs))
            Stop();
        return;
    }
    if (m_readAfterHoldUp) {
        // Read again once the program answered: the screen reader is
        // presenting it. A later hold-up starts the watch over.
        m_sinceHoldUp.invalidate();
        m_watched.start();
        return;
    }
    if (m_sinceHoldUp.elapsed() >= kGraceMs) {
        const QString text = m_text;
        Stop();
        m_announce(text);
    }
}
