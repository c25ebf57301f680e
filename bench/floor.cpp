// SPDX-License-Identifier: MIT
//
// The floor the program's start-up is measured against: a bare window with
// the same controls in the same places, with the same texts and the same
// banner picture, and nothing else. No fonts of its own, no icon, no tab
// order, no handlers, no exercise: the least a window like the program's can
// cost on this toolkit.

#include "window/layout.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QWidget>

#include <iterator>
#include <string>

namespace {

struct Caption {
    const char *Text;
    QPoint Place;
};

void BuildFloor(QWidget &window)
{
    window.resize(Layout::kClientSize);
    window.move(Layout::kOuterPlace);

    auto *group = new QGroupBox(QStringLiteral("Číselná sústava"), &window);
    group->setGeometry(Layout::kRadioGroup);
    constexpr int kItemCount = static_cast<int>(std::size(Layout::kBaseNames));
    const int pitch = (Layout::kRadioGroup.height() - 20) / kItemCount;
    for (int i = 0; i < kItemCount; ++i) {
        auto *item = new QRadioButton(QString::fromUtf8(Layout::kBaseNames[i]), group);
        item->setGeometry(8, 16 + i * pitch, Layout::kRadioGroup.width() - 12, pitch);
        item->setChecked(i == Layout::kStartBaseIndex);
    }

    for (std::size_t number = 1; number < Layout::kCells.size(); ++number) {
        const auto place = Layout::kCells[number];
        auto *cell = new QLineEdit(&window);
        cell->setGeometry(QRect(QPoint(Layout::ColumnLeft(place.Column), place.Top), Layout::kCellSize));
    }

    auto *panel = new QPlainTextEdit(&window);
    panel->setGeometry(Layout::kMemo);

    auto *banner = new QLabel(&window);
    banner->setGeometry(Layout::kImage);
    banner->setPixmap(QPixmap(QStringLiteral(":/resources/banner.png")));

    const std::string rule2(36, '_');
    const std::string rule6(45, '_');
    const Caption captions[] = {
        {".", Layout::kLabel1},
        {rule2.c_str(), Layout::kLabel2},
        {rule6.c_str(), Layout::kLabel6},
        {"Písomné násobenie v pozičných sústavách · licencia MIT", Layout::kLabel3},
    };
    for (const Caption &caption : captions) {
        auto *label = new QLabel(QString::fromUtf8(caption.Text), &window);
        label->move(caption.Place);
        label->adjustSize();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    BuildFloor(window);
    window.show();
    return QApplication::exec();
}
