// SPDX-License-Identifier: MIT
#pragma once

#include <QGroupBox>

class QButtonGroup;
class QRadioButton;

// A titled group of radio items in one column that behaves as a single control.
// Which item is selected is the button group's own state; on top of Qt this
// adds only what the window's event rules ask for: the selected item is the
// group's one tab stop, the arrow keys move the selection with wrap-around, and
// Click comes once for each change of the selection, never for a click on the
// item already selected, for Tab into the group or for the selection the group
// starts with.
class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    RadioGroup(const QString &title, const QStringList &items, int selected, const QRect &geometry, QWidget *parent);

    int ItemIndex() const;
    QRadioButton *Item(int index) const;
    int ItemCount() const;

Q_SIGNALS:
    void Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void MakeTabStop(int index);
    void PlaceItems();

    QButtonGroup *m_group;
};
