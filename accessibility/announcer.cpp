// SPDX-License-Identifier: MIT
#include "announcer.h"

#include "delivery.h"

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

// Qt's UI Automation bridge on Windows raises no event when a notification
// becomes showing, and a Windows screen reader (NVDA, Narrator) hears a
// message away from the focus only as a UI Automation notification event.
// Qt raises that event from one of its own: before Qt 6.8 from a value that
// changes to a string (Qt 6.4's bridge does so, with a notification that
// interrupts what is being said), from Qt 6.8 on from its announcement event,
// a value change there being only a change of the value. One event of the
// kind the Qt in use turns into the notification, so the message is heard
// once. Elsewhere the notification's showing is the message: Qt's AT-SPI
// bridge knows no value of such an object, and Orca would hear Qt 6.8's
// announcement besides.
// In a browser, Qt's bridge puts an announcement into a live region of the
// page, which screen readers read out wherever the focus is; a notification
// that becomes showing is only an element among the others there.
void RaiseNotification(QWidget &notification, const QString &message)
{
#if defined(Q_OS_WIN) || defined(Q_OS_WASM)
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(&notification, message);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
#else
    QAccessibleValueChangeEvent event(&notification, message);
#endif
    QAccessible::updateAccessibility(&event);
#else
    (void)notification;
    (void)message;
#endif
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
