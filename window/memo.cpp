// SPDX-License-Identifier: MIT
#include "memo.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

// Where a key sends the caret among the lines that hold text.
enum class Move { PreviousChar, NextChar, PreviousLine, NextLine, FirstLine, LastLine, Start, End };

struct KeyMove {
    QKeySequence::StandardKey Key;
    Move Where;
    bool Select;
};

// Every key that would take the caret to another line, or page the panel.
constexpr KeyMove kKeyMoves[] = {
    {QKeySequence::MoveToPreviousChar, Move::PreviousChar, false},
    {QKeySequence::SelectPreviousChar, Move::PreviousChar, true},
    {QKeySequence::MoveToNextChar, Move::NextChar, false},
    {QKeySequence::SelectNextChar, Move::NextChar, true},
    {QKeySequence::MoveToPreviousLine, Move::PreviousLine, false},
    {QKeySequence::SelectPreviousLine, Move::PreviousLine, true},
    {QKeySequence::MoveToNextLine, Move::NextLine, false},
    {QKeySequence::SelectNextLine, Move::NextLine, true},
    {QKeySequence::MoveToPreviousPage, Move::FirstLine, false},
    {QKeySequence::SelectPreviousPage, Move::FirstLine, true},
    {QKeySequence::MoveToNextPage, Move::LastLine, false},
    {QKeySequence::SelectNextPage, Move::LastLine, true},
    {QKeySequence::MoveToStartOfDocument, Move::Start, false},
    {QKeySequence::SelectStartOfDocument, Move::Start, true},
    {QKeySequence::MoveToEndOfDocument, Move::End, false},
    {QKeySequence::SelectEndOfDocument, Move::End, true},
};

// The same column on another line, or that line's end if it is shorter.
int SameColumn(const QTextBlock &line, int column)
{
    return line.position() + std::min(column, line.length() - 1);
}

int LineEnd(const QTextBlock &line)
{
    return line.position() + line.length() - 1;
}

} // namespace

Memo::Memo(int lineCount, QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Replacing lines is not an edit the learner could undo; keeping an undo
    // history would only grow with every entry.
    setUndoRedoEnabled(false);
    setPlainText(QString(lineCount - 1, u'\n'));
    setReadOnly(true);
    // Read-only still, but with a caret the arrow keys move.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every way of scrolling (keys, a drag past the edge, the caret kept in
    // view) goes through the hidden vertical scroll bar; with no room to move
    // it, the first line stays the first line shown. The box resets the range
    // whenever its text is laid out anew.
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [bar](int, int maximum) {
        if (maximum != 0)
            bar->setRange(0, 0);
    });
    bar->setRange(0, 0);
}

void Memo::ReplaceLine(int line, const QString &text)
{
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid() || block.text() == text)
        return;
    QTextCursor cursor(block);
    // As one edit block, the line is laid out once, for the panel; a bare
    // insertText would lay it out a second time, for the cursor's own
    // position, in every check that writes the panel.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
}

QString Memo::Line(int line) const
{
    return document()->findBlockByNumber(line).text();
}

int Memo::LineCount() const
{
    return document()->blockCount();
}

// A screen reader reads the caret's line as the panel gets the focus; an
// instruction may leave line 0 empty.
void Memo::focusInEvent(QFocusEvent *event)
{
    KeepCaretOnText();
    QPlainTextEdit::focusInEvent(event);
}

// Neither scrolls nor, with Ctrl, zooms the text.
void Memo::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void Memo::keyPressEvent(QKeyEvent *event)
{
    if (MoveCaret(event))
        return;
    // Space pages a read-only box; here it does nothing.
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QList<QTextBlock> Memo::ReadableLines() const
{
    QList<QTextBlock> lines;
    const int height = viewport()->height();
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(offset).bottom() > height)
            break;
        if (!block.text().isEmpty())
            lines << block;
    }
    return lines;
}

// The caret goes straight to its line, so that a screen reader following it
// hears that line and never one without text on the way.
bool Memo::MoveCaret(QKeyEvent *event)
{
    const auto found = std::find_if(std::begin(kKeyMoves), std::end(kKeyMoves),
                                    [event](const KeyMove &move) { return event->matches(move.Key); });
    if (found == std::end(kKeyMoves))
        return false;
    event->accept();

    const QList<QTextBlock> lines = ReadableLines();
    if (lines.isEmpty())
        return true;
    QTextCursor cursor = textCursor();
    const QTextBlock here = cursor.block();
    const int column = cursor.positionInBlock();
    const bool onText = lines.contains(here);
    const auto above = std::find_if(lines.rbegin(), lines.rend(), [&](const QTextBlock &line) {
        return line.blockNumber() < here.blockNumber();
    });
    const auto below = std::find_if(lines.begin(), lines.end(), [&](const QTextBlock &line) {
        return line.blockNumber() > here.blockNumber();
    });

    int target = cursor.position();
    switch (found->Where) {
    case Move::PreviousChar:
        if (onText && column > 0)
            target = cursor.position() - 1;
        else if (above != lines.rend())
            target = LineEnd(*above);
        break;
    case Move::NextChar:
        if (onText && column < here.length() - 1)
            target = cursor.position() + 1;
        else if (below != lines.end())
            target = below->position();
        break;
    case Move::PreviousLine:
        if (above != lines.rend())
            target = SameColumn(*above, column);
        break;
    case Move::NextLine:
        if (below != lines.end())
            target = SameColumn(*below, column);
        break;
    case Move::FirstLine:
        target = SameColumn(lines.first(), column);
        break;
    case Move::LastLine:
        target = SameColumn(lines.last(), column);
        break;
    case Move::Start:
        target = lines.first().position();
        break;
    case Move::End:
        target = LineEnd(lines.last());
        break;
    }
    if (target == cursor.position())
        return true;
    cursor.setPosition(target, found->Select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    return true;
}

void Memo::KeepCaretOnText()
{
    const QList<QTextBlock> lines = ReadableLines();
    QTextCursor cursor = textCursor();
    const QTextBlock here = cursor.block();
    if (lines.isEmpty() || lines.contains(here))
        return;
    const auto above = std::find_if(lines.rbegin(), lines.rend(), [&](const QTextBlock &line) {
        return line.blockNumber() < here.blockNumber();
    });
    const int target = above != lines.rend() ? LineEnd(*above) : lines.first().position();
    cursor.setPosition(target, cursor.hasSelection() ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}

void Memo::mousePressEvent(QMouseEvent *event)
{
    QPlainTextEdit::mousePressEvent(event);
    KeepCaretOnText();
}

void Memo::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    KeepCaretOnText();
}

void Memo::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    KeepCaretOnText();
}
