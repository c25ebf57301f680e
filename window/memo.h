// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>

// The read-only message panel: a fixed number of lines, each replaced whole.
class Memo : public QPlainTextEdit {
    Q_OBJECT

public:
    Memo(int lineCount, QWidget *parent);

    // Replaces the text of one line; the other lines and their number stay.
    // A line that does not exist is left alone.
    void ReplaceLine(int line, const QString &text);
    QString Line(int line) const;
    int LineCount() const;
};
