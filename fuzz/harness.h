// SPDX-License-Identifier: MIT
#pragma once

// What the fuzz targets share: a headless, quiet application with one real
// main window and what the program offers assistive tools, the window's
// random source seeded for replay; and the input, read byte by byte. Included
// by the one source file of each target.

#include "accessibility/accessiblewindow.h"
#include "walk.h"

#include <QApplication>
#include <QByteArray>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

// The font stack keeps what it loads for the whole run; it calls no code of
// ours, so nothing of ours can hide under these lines.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libexpat.so\n";
}

namespace fuzz {

// Qt's chatter about refused keys and fonts would only slow the fuzzer down.
inline void Quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

struct Window {
    walk::SeededRandom *Random = nullptr; // owned by the form
    std::unique_ptr<TForm1> Form;
    std::unique_ptr<AccessibleWindow> Accessible;
};

// The application, offscreen, and the window on it, not shown yet; lives for
// the whole run.
inline Window &MakeWindow(const char *name)
{
    static int argc = 1;
    static QByteArray program(name);
    static char *argv[] = {program.data(), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    new QApplication(argc, argv);

    static Window *window = new Window; // held here for the whole run
    auto source = std::make_unique<walk::SeededRandom>(1);
    window->Random = source.get();
    InstallAccessibleGuard();
    window->Form = std::make_unique<TForm1>(std::move(source));
    window->Accessible = std::make_unique<AccessibleWindow>(*window->Form);
    return *window;
}

inline void Show(Window &window)
{
    window.Form->show();
    window.Form->activateWindow();
    if (!QTest::qWaitForWindowActive(window.Form.get()))
        std::fprintf(stderr, "the window did not become active; focus follows clicks only\n");
}

class Script {
public:
    Script(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool AtEnd() const { return m_at >= m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    QByteArray Bytes(std::size_t n)
    {
        n = std::min(n, m_size - std::min(m_at, m_size));
        const QByteArray bytes(reinterpret_cast<const char *>(m_data + m_at), qsizetype(n));
        m_at += n;
        return bytes;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace fuzz
