// SPDX-License-Identifier: MIT
//
// Linked next to an unchanged main() to make a start-up twin of an executable:
// when the first top-level window has painted, it prints the monotonic clock
// at three moments (the application object made, the window shown, the window
// painted), the processor time and the peak resident memory so far, and ends
// the run. It hooks in through
// a start-up function of the application object, so the main() it rides on
// needs no change at all.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace {

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class FirstPaintProbe final : public QObject {
public:
    explicit FirstPaintProbe(QObject *parent)
        : QObject(parent)
        , m_made(MonotonicNs())
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool window = watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow();
        if (window && m_shown == 0 && event->type() == QEvent::Show)
            m_shown = MonotonicNs();
        if (window && !m_painting && event->type() == QEvent::Paint) {
            m_painting = true;
            // The window's own paint comes first; its controls are painted and
            // the picture is handed to the screen before the event loop turns
            // again, which is when the zero timer fires.
            QTimer::singleShot(0, this, &FirstPaintProbe::Report);
        }
        return false;
    }

private:
    void Report()
    {
        const long long painted = MonotonicNs();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long long cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec
                              + usage.ru_stime.tv_usec;
        std::printf("application-ns %lld\nshown-ns %lld\nfirst-paint-ns %lld\ncpu-us %lld\nmax-rss-kib %ld\n", m_made,
                    m_shown, painted, cpu, usage.ru_maxrss);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    const long long m_made;
    long long m_shown = 0;
    bool m_painting = false;
};

void InstallProbe()
{
    qApp->installEventFilter(new FirstPaintProbe(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
