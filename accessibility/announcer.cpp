// SPDX-License-Identifier: MIT
#include "announcer.h"

#include "delivery.h"
#include "notificationevent.h"

#include <QAccessible>

namespace {

// Marks the widget that stands for the notification.
constexpr const char *kNotificationProperty = "nasobenie-notification";

QAccessibleInterface *NotificationInterface(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType() || !object->property(kNotificationProperty).toBool())
        return nullptr;
    // The message is the notification's name; a screen reader asks for its
    // description with it.
    return new WatchedAccessible(static_cast<QWidget *>(object), QAccessible::Notification,
                                 {QAccessible::Name, QAccessible::Description});
}

} // namespace

Announcer::Announcer(QWidget &host)
{
    static const bool installed = [] {
        QAccessible::installFactory(&NotificationInterface);
        return true;
    }();
    (void)installed;
    m_notification = new QWidget(&host);
    m_notification->setObjectName(QString::fromLatin1(kObjectName));
    m_notification->setProperty(kNotificationProperty, true);
    // One pixel in the host's corner that paints nothing: the host shows
    // through it.
    m_notification->setGeometry(0, 0, 1, 1);
    m_notification->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_notification->setFocusPolicy(Qt::NoFocus);
    m_notification->hide();
}

Announcer::~Announcer()
{
    delete m_notification;
}

void Announcer::Say(const QString &message)
{
    // Hidden first, so that every message makes it showing anew.
    m_notification->hide();
    if (message.isEmpty())
        return;
    m_notification->setAccessibleName(message);
    m_notification->show();
    RaiseNotification(*m_notification, message);
}

QString Announcer::Said() const
{
    return m_notification->isHidden() ? QString() : m_notification->accessibleName();
}
