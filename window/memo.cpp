// SPDX-License-Identifier: MIT
#include "memo.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

// Where a key sends the caret among the lines that hold text.
enum class Move {
    PreviousChar,
    NextChar,
    PreviousWord,
    NextWord,
    PreviousLine,
    NextLine,
    FirstLine,
    LastLine,
    Start,
    End,
    All,
};

struct KeyMove {
    QKeySequence::StandardKey Key;
    Move Where;
    bool Select;
};

// Every key that would take the caret to another line, page the panel or
// select all of it.
constexpr KeyMove kKeyMoves[] = {
    {QKeySequence::MoveToPreviousChar, Move::PreviousChar, false},
    {QKeySequence::SelectPreviousChar, Move::PreviousChar, true},
    {QKeySequence::MoveToNextChar, Move::NextChar, false},
    {QKeySequence::SelectNextChar, Move::NextChar, true},
    {QKeySequence::MoveToPreviousWord, Move::PreviousWord, false},
    {QKeySequence::SelectPreviousWord, Move::PreviousWord, true},
    {QKeySequence::MoveToNextWord, Move::NextWord, false},
    {QKeySequence::SelectNextWord, Move::NextWord, true},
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
    {QKeySequence::SelectAll, Move::All, true},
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

enum class Toward { Above, Below };

// The position itself when its line holds text; otherwise the end of the
// nearest line with text above or the start of the nearest one below, the
// given side first. lines holds at least one line.
int OnText(const QList<QTextBlock> &lines, const QTextDocument *document, int position, Toward first)
{
    const QTextBlock here = document->findBlock(position);
    if (lines.contains(here))
        return position;
    const auto above = std::find_if(lines.rbegin(), lines.rend(),
                                    [&](const QTextBlock &line) { return line.blockNumber() < here.blockNumber(); });
    const auto below = std::find_if(lines.begin(), lines.end(),
                                    [&](const QTextBlock &line) { return line.blockNumber() > here.blockNumber(); });
    if (first == Toward::Above)
        return above != lines.rend() ? LineEnd(*above) : below->position();
    return below != lines.end() ? below->position() : LineEnd(*above);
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
    // Whatever moved the caret or the selection (a key Qt handles itself, the
    // mouse, the context menu's Select All, a screen reader setting them
    // through the accessibility interface), its ends go back onto text; the
    // mouse's moves that Qt makes without a signal are caught in
    // viewportEvent.
    const auto keepOnText = [this] {
        if (!m_replacing)
            KeepCaretOnText();
    };
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, keepOnText);
    connect(this, &QPlainTextEdit::selectionChanged, this, keepOnText);
}

void Memo::ReplaceLine(int line, const QString &text)
{
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid() || block.text() == text)
        return;
    const QScopedValueRollback replacing(m_replacing, true);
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

// Qt moves the caret on some mouse gestures without a signal (a double click
// on a line without text), so the signals alone would leave it there: every
// mouse event over the text, whatever it did, ends with the caret and the
// selection's ends on text.
bool Memo::viewportEvent(QEvent *event)
{
    const bool handled = QPlainTextEdit::viewportEvent(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        KeepCaretOnText();
        break;
    default:
        break;
    }
    return handled;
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
    const auto above = std::find_if(lines.rbegin(), lines.rend(),
                                    [&](const QTextBlock &line) { return line.blockNumber() < here.blockNumber(); });
    const auto below = std::find_if(lines.begin(), lines.end(),
                                    [&](const QTextBlock &line) { return line.blockNumber() > here.blockNumber(); });

    int target = cursor.position();
    int anchor = -1; // the selection's other end, where the key sets it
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
    case Move::PreviousWord:
    case Move::NextWord: {
        // Qt's own word steps within the text, never onto a line without it.
        QTextCursor moved = cursor;
        const bool next = found->Where == Move::NextWord;
        moved.movePosition(next ? QTextCursor::NextWord : QTextCursor::PreviousWord);
        target = OnText(lines, document(), moved.position(), next ? Toward::Below : Toward::Above);
        break;
    }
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
    case Move::All:
        anchor = lines.first().position();
        target = LineEnd(lines.last());
        break;
    }
    if (anchor < 0)
        anchor = found->Select ? cursor.anchor() : target;
    if (anchor == cursor.anchor() && target == cursor.position())
        return true;
    cursor.setPosition(anchor);
    cursor.setPosition(target, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    return true;
}

void Memo::KeepCaretOnText()
{
    const QList<QTextBlock> lines = ReadableLines();
    if (lines.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    const int caret = OnText(lines, document(), cursor.position(), Toward::Above);
    int anchor = caret;
    int position = caret;
    if (cursor.hasSelection()) {
        const int start = OnText(lines, document(), cursor.selectionStart(), Toward::Below);
        const int end = OnText(lines, document(), cursor.selectionEnd(), Toward::Above);
        // A selection of nothing but lines without text leaves only a caret.
        if (start < end) {
            const bool forward = cursor.anchor() < cursor.position();
            anchor = forward ? start : end;
            position = forward ? end : start;
        }
    }
    if (anchor == cursor.anchor() && position == cursor.position())
        return;
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}
