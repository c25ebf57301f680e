// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// Has the screen reader speak a message at once, wherever the focus is.
//
// The message is the name of a notification of the window, shown anew for
// every message: a screen reader speaks a notification as it becomes
// showing, whatever has the focus. Orca has done so for long, with every Qt
// 6; Qt's own announcement event exists only from Qt 6.8 on, and an Orca that
// knows both would speak the message twice, so the notification is the one
// way. It has no pixels of its own, takes no focus and no mouse: the window
// looks and works the same with or without it.
// On Windows, where Qt tells UI Automation nothing of a notification that
// becomes showing, the message also goes out at once as a UI Automation
// notification event of the notification, the one way NVDA and Narrator
// hear it there; elsewhere nothing else is raised.
class Announcer {
public:
    // The notification's object name, for those who look for it.
    static constexpr const char *kObjectName = "Announcement";

    // The notification is made inside host, a control of the window, so that
    // the window's own controls stay those of its layout.
    explicit Announcer(QWidget &host);
    ~Announcer();
    Announcer(const Announcer &) = delete;
    Announcer &operator=(const Announcer &) = delete;

    // Speaks message; an empty one hides the notification until the next.
    void Say(const QString &message);
    // What the notification says now; empty while it is hidden.
    QString Said() const;
    // The widget that stands for the notification; null once the window
    // that owns it has gone.
    QWidget *Notification() const { return m_notification; }

private:
    // Made here, owned by the window.
    QPointer<QWidget> m_notification;
};
