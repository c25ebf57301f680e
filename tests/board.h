// SPDX-License-Identifier: MIT
#pragma once

// A real main window with a known exercise on the board, and the few reads
// the tests make of it.

#include "accessibility/accessiblewindow.h"
#include "scriptedrandom.h"
#include "tutor/view.h"
#include "window/form1.h"
#include "window/memo.h"
#include "window/radiogroup.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QString>
#include <QTest>

#include <memory>

// Draws as the program would for the factors written "hundreds tens ones":
// six values, ones first, first factor then second.
inline void PushFactors(ScriptedRandom &random, const char *first, const char *second)
{
    random.Push({first[2] - '0', first[1] - '0', first[0] - '0', second[2] - '0', second[1] - '0', second[0] - '0'});
}

struct Board {
    ScriptedRandom *random = nullptr; // owned by the window
    std::unique_ptr<TForm1> form;
    // What the program offers to screen readers, as it runs.
    std::unique_ptr<AccessibleWindow> accessible;

    // The start-up exercise (base 5) is first x second; drawn in that order,
    // the start-up then puts the larger hundreds digit first.
    Board(const char *first, const char *second)
    {
        auto source = std::make_unique<ScriptedRandom>();
        random = source.get();
        PushFactors(*random, first, second);
        InstallAccessibleGuard();
        form = std::make_unique<TForm1>(std::move(source));
        accessible = std::make_unique<AccessibleWindow>(*form);
    }

    QLineEdit *Cell(int number) const { return form->Edit(number); }
    QString Text(int number) const { return Cell(number)->text(); }
    QString Line(int line) const { return form->Memo1->Line(line); }
    bool Red(int number) const { return form->Toolkit().FontColor(number) == QColor(255, 0, 0); }

    // The answer cells that accept input now.
    QList<int> EnabledAnswerCells() const
    {
        QList<int> cells;
        for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell) {
            if (Cell(cell)->isEnabled())
                cells << cell;
        }
        return cells;
    }

    // Factor cells shown in red, in number order.
    QList<int> RedCells() const
    {
        QList<int> cells;
        for (int cell = 1; cell <= 6; ++cell) {
            if (Red(cell))
                cells << cell;
        }
        return cells;
    }

    // The learner picks a base with the mouse (index 0 is base 2).
    void PickBase(int index) { QTest::mouseClick(form->RadioGroup1->Item(index), Qt::LeftButton); }

    // Picks a base whose new exercise is first x second.
    void PickBase(int index, const char *first, const char *second)
    {
        PushFactors(*random, first, second);
        PickBase(index);
    }

    // Queues the factors of the next exercise drawn without a click, the follow-on.
    void Queue(const char *first, const char *second) { PushFactors(*random, first, second); }

    // The learner clicks a cell.
    void Click(int number) { QTest::mouseClick(Cell(number), Qt::LeftButton); }

    // The learner types text into a cell, one key at a time.
    void Type(int number, const QString &text) { QTest::keyClicks(Cell(number), text); }

    // A paste: the whole text arrives as one change.
    void Paste(int number, const QString &text)
    {
        Cell(number)->selectAll();
        Cell(number)->insert(text);
    }
};
