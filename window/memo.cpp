// SPDX-License-Identifier: MIT
#include "memo.h"

#include <QTextBlock>
#include <QTextCursor>

Memo::Memo(int lineCount, QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Replacing lines is not an edit the learner could undo; keeping an undo
    // history would only grow with every entry.
    setUndoRedoEnabled(false);
    setPlainText(QString(lineCount - 1, u'\n'));
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void Memo::ReplaceLine(int line, const QString &text)
{
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid() || block.text() == text)
        return;
    QTextCursor cursor(block);
    // As one edit block, the line is laid out once, for the panel; a bare
    // insertText lays it out first for the cursor's own position as well,
    // which more than doubled the cost of every check that writes the panel.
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
