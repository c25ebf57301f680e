// SPDX-License-Identifier: MIT
// A screen reader knows a control only by its accessible name: every control
// of the window must have one, reachable through the accessible tree the
// window hands out, and no two may be alike, or the learner cannot tell the
// cells apart. Each cell's name says its row and order exactly as the layout
// places it, so a name on the wrong cell fails too. (tests/desktop/
// test_accessibility.py checks the same names as a screen reader receives them
// over AT-SPI.)

#include "board.h"
#include "layoutfacts.h"
#include "texts.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QTest>

namespace {

bool IsControl(QObject *object)
{
    return qobject_cast<QLineEdit *>(object) || qobject_cast<QRadioButton *>(object)
           || qobject_cast<QGroupBox *>(object) || qobject_cast<QPlainTextEdit *>(object)
           || qobject_cast<QLabel *>(object);
}

// Name of every object reached from the window through the accessible tree.
void Walk(QAccessibleInterface *node, QHash<QObject *, QString> &names)
{
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface *child = node->child(index);
        if (!child)
            continue;
        if (child->object())
            names.insert(child->object(), child->text(QAccessible::Name));
        Walk(child, names);
    }
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_board = std::make_unique<Board>("344", "213");
        m_board->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_board->form.get()));
        Walk(QAccessible::queryAccessibleInterface(m_board->form.get()), m_names);
        m_controls.clear();
        for (QWidget *widget : m_board->form->findChildren<QWidget *>()) {
            if (IsControl(widget))
                m_controls << widget;
        }
    }

    void cleanup()
    {
        m_names.clear();
        m_board.reset();
    }

    void everyControlIsNamedInTheTree()
    {
        QCOMPARE(m_controls.size(), 25 + 9 + 1 + 1 + 5); // cells, items, group, panel, banner and labels
        for (QWidget *control : std::as_const(m_controls)) {
            QVERIFY2(m_names.contains(control), qPrintable(control->objectName() + QStringLiteral(" not in the tree")));
            QVERIFY2(!m_names.value(control).trimmed().isEmpty(),
                     qPrintable(control->objectName() + QStringLiteral(" has no name")));
        }
    }

    void noTwoControlsShareAName()
    {
        QHash<QString, QString> owner;
        for (QWidget *control : std::as_const(m_controls)) {
            const QString name = m_names.value(control);
            QVERIFY2(!owner.contains(name), qPrintable(QStringLiteral("%1 and %2 are both called \"%3\"")
                                                           .arg(owner.value(name), control->objectName(), name)));
            owner.insert(name, control->objectName());
        }
    }

    void cellNames_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("name");
        const auto addRows = [](const auto &cells, const char *row) {
            for (int order = 0; order < int(cells.size()); ++order) {
                QTest::addRow("Edit%d", cells[order])
                    << cells[order] << texts::Text("cell.name", {{"row", texts::Text(row)}, {"order", order}});
            }
        };
        const layout::Grid &grid = layout::CellGrid();
        addRows(grid.Factor1, "cell.row.factor1");
        addRows(grid.Factor2, "cell.row.factor2");
        addRows(grid.Partial[0], "cell.row.partial0");
        addRows(grid.Partial[1], "cell.row.partial1");
        addRows(grid.Partial[2], "cell.row.partial2");
        addRows(grid.Result, "cell.row.result");
    }

    // The name a screen reader announces for each cell, as the tree hands it out.
    void cellNames()
    {
        QFETCH(int, cell);
        QFETCH(QString, name);
        QCOMPARE(m_names.value(m_board->Cell(cell)), name);
    }

    void otherNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        const struct {
            const char *Control;
            const char *Key;
        } rows[] = {
            {"RadioGroup1", "group.title"},
            {"Memo1", "window.panel"},
            {"Image1", "window.banner"},
            {"Label1", "window.times"},
            {"Label2", "window.rule_under_factors"},
            {"Label6", "window.rule_under_partials"},
        };
        for (const auto &row : rows)
            QTest::newRow(row.Control) << QString::fromLatin1(row.Control) << texts::Text(row.Key);
        for (int base = 2; base <= 10; ++base)
            QTest::addRow("item of base %d", base)
                << QStringLiteral("RadioGroup1Item%1").arg(base - 2) << texts::BaseName(base);
    }

    void otherNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QWidget *widget = m_board->form->findChild<QWidget *>(control);
        QVERIFY2(widget, qPrintable(control + QStringLiteral(" not found")));
        QCOMPARE(m_names.value(widget), name);
    }

private:
    std::unique_ptr<Board> m_board;
    QHash<QObject *, QString> m_names;
    QList<QWidget *> m_controls;
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
