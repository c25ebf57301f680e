// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>

class QTextBlock;

// The read-only message panel: a fixed number of lines, each replaced whole.
// It never scrolls: its first lines stay in view whatever the learner does
// with the wheel, the keys or a drag. It has a keyboard caret for reading it
// line by line, which keeps to the lines in view that hold text, so that a
// screen reader following it never reads the empty lines below the messages;
// a selection, by keys, mouse or the accessibility interface, begins and ends
// on those lines too, so that copying it takes the messages and nothing after.
class Memo : public QPlainTextEdit {
    Q_OBJECT

public:
    Memo(int lineCount, QWidget *parent);

    // Replaces the text of one line; the other lines and their number stay.
    // A line that does not exist is left alone.
    void ReplaceLine(int line, const QString &text);
    QString Line(int line) const;
    int LineCount() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The lines in view that hold text, top to bottom.
    QList<QTextBlock> ReadableLines() const;
    // Moves the caret for a key that moves it or selects; false for other keys.
    bool MoveCaret(QKeyEvent *event);
    // A caret or selection end on a line without text goes to the nearest
    // line with text: a caret to the one above first, the start of a
    // selection to the one below and its end to the one above.
    void KeepCaretOnText();

    // Set while a line is replaced: the caret moving with the text is not
    // the learner's doing and stays where the text puts it.
    bool m_replacing = false;
};
