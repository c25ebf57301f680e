// SPDX-License-Identifier: MIT
#include "xdisplay.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <future>
#include <thread>
#include <utility>

namespace {

XAnswer ConnectX(const QByteArray &name)
{
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(name.constData(), &screen);
    XAnswer answer = XAnswer::Opens;
    if (const int error = xcb_connection_has_error(connection); error == XCB_CONN_CLOSED_INVALID_SCREEN)
        answer = XAnswer::NoSuchScreen;
    else if (error != 0)
        answer = XAnswer::Refused;
    else if (screen < 0 || screen >= xcb_setup_roots_length(xcb_get_setup(connection)))
        answer = XAnswer::NoSuchScreen; // Qt finds no screen there and aborts
    xcb_disconnect(connection);
    return answer;
}

} // namespace

XAnswer TryXDisplay(const QByteArray &name, int &screen)
{
    char *host = nullptr;
    int displayNumber = 0;
    if (xcb_parse_display(name.constData(), &host, &displayNumber, &screen) == 0)
        return XAnswer::Refused;
    std::free(host);
    // xcb_connect waits for the server's first reply without a time limit,
    // so it runs on a thread of its own; when no reply comes in time, the
    // thread is left waiting and ends with the program.
    std::packaged_task<XAnswer()> attempt([name] { return ConnectX(name); });
    std::future<XAnswer> answer = attempt.get_future();
    std::thread(std::move(attempt)).detach();
    if (answer.wait_for(kXAnswerTime) != std::future_status::ready)
        return XAnswer::Silent;
    return answer.get();
}
