// SPDX-License-Identifier: MIT
#pragma once

#include <QGroupBox>
#include <QList>

class QRadioButton;

// A titled group of radio items in one column that behaves as a single control:
// only the selected item is a tab stop, Up/Down (and Left/Right) move the
// selection with wrap-around, and Click is emitted once for each change of the
// selection the user makes, never for a click on the item already selected.
class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    RadioGroup(const QString &title, const QStringList &items, int selected, const QRect &geometry, QWidget *parent);

    int ItemIndex() const { return m_selected; }
    QRadioButton *Item(int index) const { return m_items.at(index); }
    int ItemCount() const { return m_items.size(); }

Q_SIGNALS:
    void Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Select(int index);
    void PlaceItems();

    QList<QRadioButton *> m_items;
    int m_selected = -1;
};
