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
#include <QTextEdit>

#include <algorithm>
#include <utility>

namespace {

// What a keyboard could change: an enabled control that is not read-only.
template<typename Edit>
bool Writable(const Edit *edit)
{
    return edit->isEnabled() && !edit->isReadOnly();
}

// The text interface's "offset -2" means the caret.
int OrCaret(int offset, int caret)
{
    return offset == -2 ? caret : offset;
}

// Qt's own text-at-offset (Qt 6.4) never returns when asked for the word or
// the sentence at the very end of a text (offset -1 or the length): a screen
// reader asking for the word at the caret behind a cell's digit would freeze
// the program. There is nothing after the end, so the answer is empty.
bool AskedPastTheEnd(int offset, QAccessible::TextBoundaryType boundary, int count)
{
    const bool word = boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary;
    return word && count > 0 && (offset == -1 || offset >= count);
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
};

// A one-line text box.
class GuardedLineEdit final : public GuardedText {
public:
    explicit GuardedLineEdit(QLineEdit *edit)
        : GuardedText(edit)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = t == QAccessible::Value ? Edit()->displayText() : QString();
        if (text.isEmpty())
            text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Description)
            text = Edit()->placeholderText();
        return text;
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
        state.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    // Reading, the caret and the selection.
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return QString();
        return Edit()->displayText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Edit()->displayText().size()); }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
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
        if (selectionIndex == 0)
            Edit()->setSelection(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return QAccessibleTextInterface::textBeforeOffset(OrCaret(offset, cursorPosition()), boundary, startOffset,
                                                          endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return QAccessibleTextInterface::textAfterOffset(OrCaret(offset, cursorPosition()), boundary, startOffset,
                                                         endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        offset = OrCaret(offset, cursorPosition());
        if (AskedPastTheEnd(offset, boundary, characterCount())) {
            *startOffset = *endOffset = characterCount();
            return QString();
        }
        return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
    }
    // A line edit has no text attributes.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }
    // The character's box on the screen, measured from the text's left edge
    // (the cells align their text left).
    QRect characterRect(int offset) const override
    {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return QRect();
        QLineEdit *edit = Edit();
        QStyleOptionFrame option;
        option.initFrom(edit);
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
        const QFontMetrics metrics(edit->font());
        const int left = contents.left() + kTextMargin + metrics.horizontalAdvance(edit->displayText().left(offset));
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
        Edit()->setCursorPosition(endIndex);
        Edit()->setCursorPosition(startIndex);
    }

    // Writing: only where the learner could type.
    void deleteText(int startOffset, int endOffset) override
    {
        if (Writable(Edit()))
            Edit()->setText(Edit()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString &text) override
    {
        if (Writable(Edit()))
            Edit()->setText(Edit()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (Writable(Edit()))
            Edit()->setText(Edit()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    // QLineEdit keeps two pixels between its frame and its text.
    static constexpr int kTextMargin = 2;

    QLineEdit *Edit() const { return static_cast<QLineEdit *>(object()); }
};

// A multi-line text box over a text document, such as the message panel:
// QPlainTextEdit or QTextEdit, which offer the same calls.
template<typename TextEdit>
class GuardedTextEdit final : public GuardedText {
public:
    explicit GuardedTextEdit(TextEdit *edit)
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
        if (startOffset > endOffset)
            return QString();
        return Edit()->toPlainText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Edit()->toPlainText().size()); }
    int cursorPosition() const override { return Edit()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = Edit()->textCursor();
        cursor.setPosition(Clamped(position));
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
        if (selectionIndex != 0)
            return;
        Edit()->setTextCursor(Range(startOffset, endOffset));
    }
    // Words, sentences and lines as the document's own cursor moves over them,
    // a line without its line break.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        const int start = Bounds(OrCaret(offset, cursorPosition()), boundary).first;
        return TextOf(Bounds(start - 1, boundary), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        const int end = Bounds(OrCaret(offset, cursorPosition()), boundary).second;
        return TextOf(Bounds(end, boundary), startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return TextOf(Bounds(OrCaret(offset, cursorPosition()), boundary), startOffset, endOffset);
    }
    // The panel's text is plain: one font and colour throughout.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        if (offset < 0 || offset > *endOffset)
            *startOffset = *endOffset = offset;
        return QString();
    }
    QRect characterRect(int offset) const override
    {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return QRect();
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
        cursor.setPosition(Clamped(startIndex));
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
    TextEdit *Edit() const { return static_cast<TextEdit *>(object()); }
    int Clamped(int position) const { return std::clamp(position, 0, characterCount()); }
    std::pair<int, int> Bounds(int offset, QAccessible::TextBoundaryType boundary) const
    {
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(Clamped(offset));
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
        cursor.setPosition(Clamped(startOffset));
        cursor.setPosition(Clamped(endOffset), QTextCursor::KeepAnchor);
        return cursor;
    }
};

// Asked for every class of an object, most derived first, before Qt's own
// factory is asked for that class; answers for Qt's text boxes and whatever
// the program derives from them. (Qt answers for a QTextBrowser by that name,
// before this is asked for QTextEdit.)
QAccessibleInterface *GuardedInterface(const QString &className, QObject *object)
{
    if (className == QLatin1StringView("QLineEdit")) {
        if (auto *edit = qobject_cast<QLineEdit *>(object))
            return new GuardedLineEdit(edit);
    } else if (className == QLatin1StringView("QPlainTextEdit")) {
        if (auto *edit = qobject_cast<QPlainTextEdit *>(object))
            return new GuardedTextEdit<QPlainTextEdit>(edit);
    } else if (className == QLatin1StringView("QTextEdit")) {
        if (auto *edit = qobject_cast<QTextEdit *>(object))
            return new GuardedTextEdit<QTextEdit>(edit);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleGuard()
{
    // Installing the same factory again is a no-op; the last one installed is
    // asked first, before Qt's own.
    QAccessible::installFactory(GuardedInterface);
}
