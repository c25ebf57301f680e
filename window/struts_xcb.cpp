// SPDX-License-Identifier: MIT
#include "struts.h"

#include "placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

// Last: its macros would rename what follows it.
#include <X11/Xlib.h>

namespace {

// Where Qt knows only the whole monitor, the docks' struts tell what is free.
//
// With one monitor Qt takes the desktop's _NET_WORKAREA, which is right. With
// several it ignores it, and for a reason: _NET_WORKAREA is one rectangle for
// the whole X screen, so a panel along the top of one monitor lowers the top
// of every monitor (openbox then reports 0,150 and the screen's full width for
// a 150-pixel panel on the left monitor alone). Cut to the monitor, it would
// push the window down on a projector that has no panel. The struts that docks
// and panels set on their windows (_NET_WM_STRUT_PARTIAL, or the older
// _NET_WM_STRUT) say which stretch of which edge each one takes, and so what
// each monitor keeps free, the way the window manager counts it when it
// maximizes a window there. Window manager settings that are no window's
// strut (openbox's own margins) reach only _NET_WORKAREA, and so count with
// one monitor only.
struct FreeDeleter {
    void operator()(void *reply) const { std::free(reply); }
};
template<typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie)
{
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Values of a 32-bit CARDINAL or WINDOW property, as many as the request
// asked for; more, when given, receives how many bytes of it are left after
// them.
std::vector<uint32_t> Values(xcb_connection_t *connection, xcb_get_property_cookie_t cookie, uint32_t *more = nullptr)
{
    const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (more)
        *more = reply ? reply->bytes_after : 0;
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Every window of the window manager's client list, a chunk at a time: the
// list has no length of its own, and is read up to kMostClients windows, far
// more than any desktop shows.
constexpr uint32_t kClientChunk = 4096;
constexpr std::size_t kMostClients = 1 << 16;

std::vector<uint32_t> ClientList(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t clientList)
{
    std::vector<uint32_t> clients;
    uint32_t more = 0;
    do {
        const std::vector<uint32_t> chunk =
            Values(connection,
                   xcb_get_property(connection, false, root, clientList, XCB_ATOM_WINDOW,
                                    static_cast<uint32_t>(clients.size()), kClientChunk),
                   &more);
        if (chunk.empty())
            break;
        clients.insert(clients.end(), chunk.begin(), chunk.end());
    } while (more > 0 && clients.size() < kMostClients);
    if (clients.size() > kMostClients)
        clients.resize(kMostClients);
    return clients;
}

std::optional<Placement::Strut> ToStrut(const std::vector<uint32_t> &partial, const std::vector<uint32_t> &full,
                                        QSize root)
{
    // CARDINALs: beyond INT_MAX they are still that deep, or that far out.
    const auto at = [](const std::vector<uint32_t> &values, int index) {
        return static_cast<int>(std::min<uint32_t>(values[index], INT_MAX));
    };
    if (partial.size() >= 12) {
        return Placement::Strut{at(partial, 0), at(partial, 1), at(partial, 2),  at(partial, 3),
                                at(partial, 4), at(partial, 5), at(partial, 6),  at(partial, 7),
                                at(partial, 8), at(partial, 9), at(partial, 10), at(partial, 11)};
    }
    // The older property reserves the whole length of each edge.
    if (full.size() >= 4) {
        const int lastX = root.width() - 1;
        const int lastY = root.height() - 1;
        return Placement::Strut{at(full, 0), at(full, 1), at(full, 2), at(full, 3), 0, lastY,
                                0,           lastY,       0,           lastX,       0, lastX};
    }
    return std::nullopt;
}

// The struts of every window the window manager manages, and the size of the
// X screen they are counted from; nullopt when the root window cannot be read.
struct Docks {
    QSize Root;
    std::vector<Placement::Strut> Struts;
};

std::optional<Docks> ReadDocks(xcb_connection_t *connection, int screenNumber)
{
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && roots.rem > 0; ++i)
        xcb_screen_next(&roots);
    if (screenNumber < 0 || roots.rem <= 0)
        return std::nullopt;
    const xcb_screen_t &root = *roots.data;

    // Every request is sent before its reply is awaited: three round trips in all.
    const auto intern = [connection](const char *name) {
        return xcb_intern_atom(connection, true, static_cast<uint16_t>(std::strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t clientListCookie = intern("_NET_CLIENT_LIST");
    const xcb_intern_atom_cookie_t partialCookie = intern("_NET_WM_STRUT_PARTIAL");
    const xcb_intern_atom_cookie_t fullCookie = intern("_NET_WM_STRUT");
    const xcb_atom_t clientList = Atom(connection, clientListCookie);
    const xcb_atom_t partial = Atom(connection, partialCookie);
    const xcb_atom_t full = Atom(connection, fullCookie);
    Docks docks{QSize(root.width_in_pixels, root.height_in_pixels), {}};
    if (clientList == XCB_ATOM_NONE || (partial == XCB_ATOM_NONE && full == XCB_ATOM_NONE))
        return docks;

    const std::vector<uint32_t> clients = ClientList(connection, root.root, clientList);
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    cookies.reserve(clients.size());
    for (uint32_t client : clients) {
        cookies.emplace_back(xcb_get_property(connection, false, client, partial, XCB_ATOM_CARDINAL, 0, 12),
                             xcb_get_property(connection, false, client, full, XCB_ATOM_CARDINAL, 0, 4));
    }
    for (const auto &[partialValues, fullValues] : cookies) {
        if (const auto strut = ToStrut(Values(connection, partialValues), Values(connection, fullValues), docks.Root))
            docks.Struts.push_back(*strut);
    }
    return docks;
}

} // namespace

std::optional<QRect> StrutFreeArea(const QScreen &screen)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!connection || !display)
        return std::nullopt;
    // The monitors of the X screen that Qt opened (named by its -display
    // argument, else by DISPLAY) are the primary one's siblings; Xlib, which
    // Qt opened the same display with, keeps that screen's number. The other
    // X screens' monitors are left to Qt.
    const QList<QScreen *> siblings = QGuiApplication::primaryScreen()->virtualSiblings();
    if (std::find(siblings.begin(), siblings.end(), &screen) == siblings.end())
        return std::nullopt;
    const std::optional<Docks> docks = ReadDocks(connection, DefaultScreen(display));
    if (!docks)
        return std::nullopt;
    // Struts count pixels of the X screen; Qt's coordinates are divided by the
    // scale factor from the monitor's top-left corner, which both share.
    const qreal scale = screen.devicePixelRatio();
    const QRect monitor = screen.geometry();
    const QPoint origin = monitor.topLeft();
    const QRect nativeMonitor(origin, QSize(qRound(monitor.width() * scale), qRound(monitor.height() * scale)));
    const QRect free = Placement::FreeArea(nativeMonitor, docks->Root, docks->Struts);
    if (free.isEmpty())
        return std::nullopt;
    // Edges rounded inwards, so that the result stays inside the free part.
    const auto toQt = [scale](int native, int start, bool first) {
        const qreal logical = (native - start) / scale;
        return start + static_cast<int>(first ? std::ceil(logical) : std::floor(logical));
    };
    const int left = toQt(free.left(), origin.x(), true);
    const int top = toQt(free.top(), origin.y(), true);
    const int rightEnd = toQt(free.right() + 1, origin.x(), false);
    const int bottomEnd = toQt(free.bottom() + 1, origin.y(), false);
    return QRect(left, top, rightEnd - left, bottomEnd - top);
}
