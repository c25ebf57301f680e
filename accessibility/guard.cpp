// SPDX-License-Identifier: MIT
#include "guard.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QTextDocument>

#ifdef NASOBENIE_ATSPI
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#endif

#include <algorithm>
#include <utility>

namespace {

// What a keyboard could change: an enabled control that is not read-only.
template<typename Edit>
bool Writable(const Edit *edit)
{
    return edit->isEnabled() && !edit->isReadOnly();
}

// Where a selection may be made. In a cell, only where the learner types: a
// factor cell or a done or waiting one shows digits that are not the
// learner's to work on, and a selection there would paint them white on
// blue, a look the lesson never gives them. In a text box over a document
// (the panel), wherever the mouse or the keys select its text.
bool Selectable(const QLineEdit *edit)
{
    return Writable(edit);
}

bool Selectable(const QPlainTextEdit *edit)
{
    return edit->isEnabled()
           && (edit->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

// Qt's own text-at-offset (Qt 6.4) never returns when asked for the word or
// the sentence at the very end of a text (offset -1 or the length): a screen
// reader asking for the word at the caret behind a cell's digit would freeze
// the program. There is nothing after the end, so the answer is empty.
bool AskedPastTheEnd(int offset, QAccessible::TextBoundaryType boundary, int count)
{
    const bool word = boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary;
    return word && count > 0 && offset >= count;
}

// What both kinds of text box answer alike: an editable text, read and
// written through the text interfaces.
class GuardedText : public QAccessibleWidget,
                    public QAccessibleTextInterface,
                    public QAccessibleEditableTextInterface {
public:
    explicit GuardedText(QWidget *edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

protected:
    // Any offset an assistive tool gives, within the text: before its start
    // is the start, past its end is the end. Qt's own code then meets only
    // offsets it can answer at once, and no write pads the text out to an
    // offset far beyond it.
    int Within(int offset) const { return std::clamp(offset, 0, characterCount()); }
    // The same for an offset that may be the caret's (-2) or the end's (-1).
    int At(int offset) const
    {
        if (offset == -2)
            return cursorPosition();
        return offset == -1 ? characterCount() : Within(offset);
    }
};

// A one-line text box: the cells.
class GuardedLineEdit final : public GuardedText {
public:
    explicit GuardedLineEdit(QLineEdit *edit)
        : GuardedText(edit)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Edit()->text();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (Writable(Edit()))
            Edit()->setText(text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = Edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // Reading, the caret and the selection.
    QString text(int startOffset, int endOffset) const override
    {
        startOffset = Within(startOffset);
        endOffset = Within(endOffset);
        if (startOffset >= endOffset)
            return QString();
        return Edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Edit()->text().size()); }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(Within(position)); }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !Edit()->hasSelectedText())
            return;
        *startOffset = Edit()->selectionStart();
        *endOffset = Edit()->selectionEnd();
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            Edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0 || !Selectable(Edit()))
            return;
        startOffset = Within(startOffset);
        Edit()->setSelection(startOffset, Within(endOffset) - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return QAccessibleTextInterface::textBeforeOffset(At(offset), boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return QAccessibleTextInterface::textAfterOffset(At(offset), boundary, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        offset = At(offset);
        if (AskedPastTheEnd(offset, boundary, characterCount())) {
            *startOffset = *endOffset = offset;
            return QString();
        }
        return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
    }
    // A line edit has no text attributes.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = Within(offset);
        return QString();
    }
    // The character's box on the screen, measured from the text's left edge
    // (the cells align their text left).
    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return QRect();
        const QString character = text(offset, offset + 1);
        QLineEdit *edit = Edit();
        QStyleOptionFrame option;
        option.initFrom(edit);
        const QRect contents = edit->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
        const QFontMetrics metrics(edit->font());
        const int left = contents.left() + kTextMargin + metrics.horizontalAdvance(edit->text().left(offset));
        const int top = contents.top() + (contents.height() - metrics.height()) / 2;
        return QRect(edit->mapToGlobal(QPoint(left, top)),
                     QSize(metrics.horizontalAdvance(character), metrics.height()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        Edit()->setCursorPosition(Within(endIndex));
        Edit()->setCursorPosition(Within(startIndex));
    }

    // Writing: only where the learner could type, and only within the text.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (!Writable(Edit()))
            return;
        startOffset = Within(startOffset);
        endOffset = Within(endOffset);
        const int start = std::min(startOffset, endOffset);
        Edit()->setText(Edit()->text().replace(start, std::max(startOffset, endOffset) - start, text));
    }

private:
    // QLineEdit keeps two pixels between its frame and its text.
    static constexpr int kTextMargin = 2;

    QLineEdit *Edit() const { return static_cast<QLineEdit *>(object()); }
};

// A multi-line text box over a text document: the message panel.
class GuardedTextEdit final : public GuardedText {
public:
    explicit GuardedTextEdit(QPlainTextEdit *edit)
        : GuardedText(edit)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Edit()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (Writable(Edit()))
            Edit()->setPlainText(text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.readOnly = Edit()->isReadOnly();
        state.editable = !Edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // Reading: the document's positions count a line break as one character,
    // as the plain text does.
    QString text(int startOffset, int endOffset) const override
    {
        startOffset = Within(startOffset);
        endOffset = Within(endOffset);
        if (startOffset >= endOffset)
            return QString();
        return Edit()->toPlainText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Edit()->toPlainText().size()); }
    int cursorPosition() const override { return Edit()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = Edit()->textCursor();
        cursor.setPosition(Within(position));
        Edit()->setTextCursor(cursor);
    }
    int selectionCount() const override { return Edit()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = Edit()->textCursor();
        if (selectionIndex != 0 || !cursor.hasSelection())
            return;
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = Edit()->textCursor();
        cursor.clearSelection();
        Edit()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0 || !Selectable(Edit()))
            return;
        Edit()->setTextCursor(Range(startOffset, endOffset));
    }
    // Words, sentences and lines as the document's own cursor moves over them,
    // a line without its line break.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        const int start = Bounds(At(offset), boundary).first;
        return TextOf(Bounds(start - 1, boundary), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        const int end = Bounds(At(offset), boundary).second;
        return TextOf(Bounds(end, boundary), startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return TextOf(Bounds(At(offset), boundary), startOffset, endOffset);
    }
    // The panel's text is plain: one font and colour throughout.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }
    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return QRect();
        const QString character = text(offset, offset + 1);
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(offset);
        const QRect caret = Edit()->cursorRect(cursor);
        const QFontMetrics metrics(Edit()->font());
        return QRect(Edit()->viewport()->mapToGlobal(caret.topLeft()),
                     QSize(metrics.horizontalAdvance(character), metrics.height()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = Edit()->viewport()->mapFromGlobal(point);
        if (!Edit()->viewport()->rect().contains(local))
            return -1;
        return Edit()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int) override
    {
        QTextCursor cursor = Edit()->textCursor();
        cursor.setPosition(Within(startIndex));
        Edit()->setTextCursor(cursor);
        Edit()->ensureCursorVisible();
    }

    // Writing: only where the learner could type.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (!Writable(Edit()))
            return;
        QTextCursor cursor = Range(startOffset, endOffset);
        cursor.insertText(text);
    }

private:
    QPlainTextEdit *Edit() const { return static_cast<QPlainTextEdit *>(object()); }
    std::pair<int, int> Bounds(int offset, QAccessible::TextBoundaryType boundary) const
    {
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(Within(offset));
        return QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
    }
    QString TextOf(std::pair<int, int> bounds, int *startOffset, int *endOffset) const
    {
        *startOffset = bounds.first;
        *endOffset = bounds.second;
        return text(bounds.first, bounds.second);
    }
    QTextCursor Range(int startOffset, int endOffset) const
    {
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(Within(startOffset));
        cursor.setPosition(Within(endOffset), QTextCursor::KeepAnchor);
        return cursor;
    }
};

// Asked for every class of an object, most derived first, before Qt's own
// factory is asked for that class; answers for the two kinds of text box the
// window has and whatever it derives from them.
QAccessibleInterface *GuardedInterface(const QString &className, QObject *object)
{
    if (className == QLatin1StringView("QLineEdit")) {
        if (auto *edit = qobject_cast<QLineEdit *>(object))
            return new GuardedLineEdit(edit);
    } else if (className == QLatin1StringView("QPlainTextEdit")) {
        if (auto *edit = qobject_cast<QPlainTextEdit *>(object))
            return new GuardedTextEdit(edit);
    }
    return nullptr;
}

#ifdef NASOBENIE_ATSPI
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
#endif

} // namespace

void InstallAccessibleGuard()
{
    // Installing the same factory again is a no-op; the last one installed is
    // asked first, before Qt's own.
    QAccessible::installFactory(GuardedInterface);
#ifdef NASOBENIE_ATSPI
    // Never destroyed: Qt may tell its observers until the very end. Installing
    // the same observer again is a no-op too.
    static auto *watch = new BridgeWatch;
    QAccessible::installActivationObserver(watch);
    if (QAccessible::isActive())
        BoundBridge();
#endif
}

#ifdef NASOBENIE_ATSPI
QDBusVirtualObject *BoundedBridge(QDBusVirtualObject *bridge)
{
    return new BoundedBridgeHandler(bridge);
}
#endif
