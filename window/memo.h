// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>

class QTextBlock;

// The read-only message panel: a fixed number of lines, each replaced whole.
// It never scrolls: its first lines stay in view whatever the learner does
// with the wheel, the keys or a drag. It has a keyboard caret for reading it
// line by line, which keeps to the lines in view that hold text, so that a
// screen reader following it never reads the empty lines below the messages.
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
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The lines in view that hold text, top to bottom.
    QList<QTextBlock> ReadableLines() const;
    // Moves the caret for a key that moves it across lines; false for other keys.
    bool MoveCaret(QKeyEvent *event);
    // After a click, or when the panel gets the focus: a caret on a line
    // without text goes to the nearest line with text, the one above first.
    void KeepCaretOnText();
};
