// SPDX-License-Identifier: MIT
#include "bridgeguard_atspi.h"
#include "bridgeguard.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <algorithm>
#include <iterator>

namespace {

// Where Qt's AT-SPI bridge takes the calls to the program's accessible
// objects, on its own connection to the accessibility bus; each object's path
// ends in its accessible id, or in "root" for the application.
constexpr QLatin1StringView kBridgeConnection("a11y");
constexpr QLatin1StringView kBridgePath("/org/a11y/atspi/accessible");

QAccessibleInterface *ObjectAt(const QString &path)
{
    const QString last = path.section(u'/', -1);
    if (last == QLatin1StringView("root"))
        return QAccessible::queryAccessibleInterface(QCoreApplication::instance());
    bool number = false;
    const QAccessible::Id id = last.toUInt(&number);
    return number ? QAccessible::accessibleInterface(id) : nullptr;
}

// The text the bridge works on for an object: its text interface's, or its
// value for an object without one (the bridge then edits the value).
int TextLength(QAccessibleInterface *object)
{
    if (QAccessibleTextInterface *text = object->textInterface())
        return text->characterCount();
    return int(object->text(QAccessible::Value).size());
}

// The calls whose arguments the bridge reads, each with the number it reads
// (it reads them without looking how many came) and, for those whose offsets
// or lengths it acts on itself before any accessible interface is asked, how
// they are bounded. A property is read or set through the properties
// interface, whose first two arguments name the interface and the property;
// the bridge then takes it as the call Get or Set followed by that name.
enum class Bounded { Not, RangeExtents, Insert, Paste, Range };
struct BridgeCall {
    QLatin1StringView Interface;
    QLatin1StringView Member;
    qsizetype Arguments;
    Bounded Kind = Bounded::Not;
};
constexpr QLatin1StringView kProperties("org.freedesktop.DBus.Properties");
constexpr QLatin1StringView kAccessible("org.a11y.atspi.Accessible");
constexpr QLatin1StringView kComponent("org.a11y.atspi.Component");
constexpr QLatin1StringView kAction("org.a11y.atspi.Action");
constexpr QLatin1StringView kText("org.a11y.atspi.Text");
constexpr QLatin1StringView kEditableText("org.a11y.atspi.EditableText");
constexpr QLatin1StringView kValue("org.a11y.atspi.Value");
constexpr QLatin1StringView kApplication("org.a11y.atspi.Application");
using L1 = QLatin1StringView;
const BridgeCall kBridgeCalls[] = {
    {kAccessible, L1("GetChildAtIndex"), 1},
    {kComponent, L1("Contains"), 3},
    {kComponent, L1("GetAccessibleAtPoint"), 3},
    {kComponent, L1("GetExtents"), 1},
    {kComponent, L1("GetPosition"), 1},
    {kAction, L1("DoAction"), 1},
    {kAction, L1("GetName"), 1},
    {kAction, L1("GetDescription"), 1},
    {kAction, L1("GetKeyBinding"), 1},
    {kText, L1("AddSelection"), 2},
    {kText, L1("GetAttributeRun"), 2},
    {kText, L1("GetAttributeValue"), 2},
    {kText, L1("GetAttributes"), 1},
    {kText, L1("GetBoundedRanges"), 7},
    {kText, L1("GetCharacterAtOffset"), 1},
    {kText, L1("GetCharacterExtents"), 2},
    {kText, L1("GetOffsetAtPoint"), 3},
    {kText, L1("GetRangeExtents"), 3, Bounded::RangeExtents},
    {kText, L1("GetSelection"), 1},
    {kText, L1("GetText"), 2},
    {kText, L1("GetTextAfterOffset"), 2},
    {kText, L1("GetTextAtOffset"), 2},
    {kText, L1("GetTextBeforeOffset"), 2},
    {kText, L1("RemoveSelection"), 1},
    {kText, L1("SetCaretOffset"), 1},
    {kText, L1("SetSelection"), 3},
    {kEditableText, L1("CopyText"), 2, Bounded::Range},
    {kEditableText, L1("CutText"), 2, Bounded::Range},
    {kEditableText, L1("DeleteText"), 2, Bounded::Range},
    {kEditableText, L1("InsertText"), 3, Bounded::Insert},
    {kEditableText, L1("PasteText"), 1, Bounded::Paste},
    {kEditableText, L1("SetTextContents"), 1},
    {kValue, L1("SetCurrentValue"), 3},
    {kApplication, L1("SetId"), 3},
};

// In front of the bridge's handler. A call with fewer arguments than the
// bridge reads, which it would read past their end (any client of the
// accessibility bus could crash the program with Text.GetText and no
// arguments), is refused. The offsets of the bounded calls are taken within
// the object's text (an end of -1, AT-SPI's "to the end", stays), and the
// length of an inserted text within that text: the bridge asks for the box of
// every offset of a range, one by one up to its end (2^31 calls for a range
// to INT_MAX), sizes an inserted text to the length it is given (gigabytes
// for a length near INT_MAX), and, for an object without editable text, pads
// its value out to the insert's position.
class BoundedBridgeHandler final : public QDBusVirtualObject {
public:
    explicit BoundedBridgeHandler(QDBusVirtualObject *bridge)
        : QDBusVirtualObject(bridge)
        , m_bridge(bridge)
    {
    }

    QString introspect(const QString &path) const override { return m_bridge->introspect(path); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (!Bound(message)) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, message.member()));
            return true;
        }
        return m_bridge->handleMessage(message, connection);
    }

private:
    // Rewrites the call's arguments in place (a copy of a message shares
    // them): the bridge reads them from there. False for too few arguments.
    static bool Bound(QDBusMessage message)
    {
        QList<QVariant> arguments = message.arguments();
        QString interface = message.interface();
        QString member = message.member();
        if (interface == kProperties) {
            if (arguments.size() < 2)
                return false;
            interface = arguments[0].toString();
            member += arguments[1].toString();
        }
        const auto call = std::find_if(std::begin(kBridgeCalls), std::end(kBridgeCalls), [&](const BridgeCall &c) {
            return c.Interface == interface && c.Member == member;
        });
        if (call == std::end(kBridgeCalls))
            return true;
        if (arguments.size() < call->Arguments)
            return false;
        if (call->Kind == Bounded::Not)
            return true;
        QAccessibleInterface *object = ObjectAt(message.path());
        if (!object)
            return true; // the bridge answers that there is no such object
        const int length = TextLength(object);
        const auto within = [length](const QVariant &offset) {
            return std::clamp(offset.toInt(), 0, length);
        };
        const auto endWithin = [&](const QVariant &end) {
            return end.toInt() == -1 ? -1 : within(end);
        };
        switch (call->Kind) {
        case Bounded::Not:
            break;
        case Bounded::RangeExtents:
        case Bounded::Range:
            arguments[0] = within(arguments[0]);
            arguments[1] = endWithin(arguments[1]);
            break;
        case Bounded::Insert:
            arguments[0] = within(arguments[0]);
            arguments[2] = std::clamp(arguments[2].toInt(), 0, int(arguments[1].toString().size()));
            break;
        case Bounded::Paste:
            arguments[0] = within(arguments[0]);
            break;
        }
        message.setArguments(arguments);
        return true;
    }

    QDBusVirtualObject *m_bridge;
};

// Puts the handler above in front of the bridge's, once the bridge has
// registered its own; a no-op before that and after it is done.
void BoundBridge()
{
    QDBusConnection bus(kBridgeConnection);
    auto *bridge = qobject_cast<QDBusVirtualObject *>(bus.objectRegisteredAt(kBridgePath));
    if (!bridge || dynamic_cast<BoundedBridgeHandler *>(bridge))
        return;
    bus.unregisterObject(kBridgePath);
    QDBusVirtualObject *bounded = BoundedBridge(bridge);
    if (!bus.registerVirtualObject(kBridgePath, bounded, QDBusConnection::SubPath)) {
        delete bounded;
        bus.registerVirtualObject(kBridgePath, bridge, QDBusConnection::SubPath);
    }
}

// The bridge registers its handler when a screen reader or another tool
// turns accessibility on, right after it tells the observers; the handler is
// put in front once that is done, before the first call is handled (the calls
// arrive as events queued after this one).
class BridgeWatch final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &BoundBridge, Qt::QueuedConnection);
    }
};

} // namespace

void GuardAccessibilityBridge()
{
    // Never destroyed: Qt may tell its observers until the very end. Installing
    // the same observer again is a no-op.
    static auto *watch = new BridgeWatch;
    QAccessible::installActivationObserver(watch);
    if (QAccessible::isActive())
        BoundBridge();
}

QDBusVirtualObject *BoundedBridge(QDBusVirtualObject *bridge)
{
    return new BoundedBridgeHandler(bridge);
}
