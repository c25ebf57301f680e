// SPDX-License-Identifier: MIT
// A window that leaks on purpose, for the tests that prove the leak checks
// can fail: each change of Edit10's text loses a string, allocated in a handler
// that the event loop runs, with Qt, GLib and X frames under it, as the
// program's own handlers are. LeakSanitizer and memcheck, with the project's
// suppressions, must still report it.

#include "accessibility/accessiblewindow.h"
#include "window/form1.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A copy of the text kept on the heap and forgotten. (Not a QObject: it and
// its private part point at each other, a cycle that LeakSanitizer reports
// only as indirect leaks; nor a widget: Qt lists every widget, so a lost one
// stays reachable.) Out of line, so that its name is in every report.
[[gnu::noinline]] void LeakInHandler(const QString &text)
{
    static_cast<void>(new QString(text));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstallAccessibleGuard();
    TForm1 form;
    const AccessibleWindow accessible(form);
    QObject::connect(form.Edit(10), &QLineEdit::textChanged, &form, &LeakInHandler);
    form.show();
    // The entries and the close come from the event loop, as a learner's do.
    QTimer::singleShot(0, &form, [&form] {
        QTest::keyClicks(form.Edit(10), QStringLiteral("x12"));
        form.close();
    });
    return QApplication::exec();
}
