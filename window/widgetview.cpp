// SPDX-License-Identifier: MIT
#include "widgetview.h"

#include "memo.h"
#include "radiogroup.h"

#include <QLineEdit>

// Passes the tutor's calls on to widgets it is handed and never deletes: text, colour and enabled
// state go to the line edits, panel lines to the memo. It keeps no copy of their state, so its
// getters read the widgets afresh. Cell numbers index the array unchecked and must lie in 0 to
// kCellCount.
WidgetView::WidgetView(QWidget *window, const std::array<QLineEdit *, kCellCount + 1> &cells, Memo *memo,
                       RadioGroup *group)
    : m_window(window)
    , m_cells(cells)
    , m_memo(memo)
    , m_group(group)
{
}

QString WidgetView::CellText(int cell) const
{
    return m_cells[cell]->text();
}

void WidgetView::SetCellText(int cell, const QString &text)
{
    m_cells[cell]->setText(text);
}

// Setting the role without a colour group covers all groups, so a cell keeps its digit colour when
// it is disabled.
void WidgetView::SetFontColor(int cell, TColor color)
{
    QLineEdit *edit = m_cells[cell];
    QPalette palette = edit->palette();
    switch (color) {
    case TColor::clRed:
        palette.setColor(QPalette::Text, QColor(255, 0, 0));
        break;
    case TColor::clBlack:
        palette.setColor(QPalette::Text, QColor(0, 0, 0));
        break;
    }
    // The palette above is a copy; nothing changes on the cell until it is handed back.
    edit->setPalette(palette);
}

void WidgetView::SetCellEnabled(int cell, bool enabled)
{
    QLineEdit *edit = m_cells[cell];
    // Parking the focus on the window first keeps Qt from handing it to the
    // next control; it stays there also when the window is reactivated.
    if (!enabled && m_window->focusWidget() == edit)
        m_window->setFocus(Qt::OtherFocusReason);
    edit->setEnabled(enabled);
}

void WidgetView::SetPanelLine(int line, const QString &text)
{
    m_memo->ReplaceLine(line, text);
}

int WidgetView::SelectedIndex() const
{
    return m_group->ItemIndex();
}

// Reads the same role SetFontColor writes, so clRed comes back as 255, 0, 0.
QColor WidgetView::FontColor(int cell) const
{
    return m_cells[cell]->palette().color(QPalette::Text);
}
