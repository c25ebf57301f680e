// SPDX-License-Identifier: MIT
#include "names.h"

#include "radioitem.h"
#include "window/form1.h"
#include "window/memo.h"
#include "window/radiogroup.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <array>

namespace {

// The banner's own line, for those who cannot see the picture.
constexpr const char *kBannerText = "Určte súčin čísel zapísaných v zvolenej pozičnej číselnej sústave.";

// What a screen reader says for each row of the grid: the row's name and the
// order of the digit within the row, from 0 at the ones, the way the panel's
// instructions number the orders.
struct CellRowName {
    int First;
    int Last;
    const char *Name;
    const char *Description;
};

constexpr std::array<CellRowName, 6> kCellRowNames = {{
    {1, 3, "1. činiteľ", nullptr},
    {4, 6, "2. činiteľ", nullptr},
    {7, 10, "1. medzivýsledok", "1. činiteľ krát cifra 0. rádu 2. činiteľa"},
    {11, 14, "2. medzivýsledok", "1. činiteľ krát cifra 1. rádu 2. činiteľa"},
    {15, 18, "3. medzivýsledok", "1. činiteľ krát cifra 2. rádu 2. činiteľa"},
    {19, 25, "výsledok", "súčet troch medzivýsledkov"},
}};

} // namespace

void NameControls(TForm1 &form)
{
    for (const CellRowName &row : kCellRowNames) {
        for (int number = row.First; number <= row.Last; ++number) {
            QLineEdit *cell = form.Edit(number);
            cell->setAccessibleName(
                QStringLiteral("%1, rád %2").arg(QString::fromUtf8(row.Name)).arg(row.Last - number));
            if (row.Description)
                cell->setAccessibleDescription(QString::fromUtf8(row.Description));
        }
    }

    const struct {
        QWidget *Control;
        QString Name;
        const char *Description;
    } controls[] = {
        {form.RadioGroup1, form.RadioGroup1->title(), "Výber základu sústavy; iná sústava začne nový príklad."},
        {form.Memo1, QStringLiteral("Pokyny a rady"), "Čo napísať ďalej, prenos z nižšieho rádu a rada po chybe."},
        {form.Image1, QString::fromUtf8(kBannerText), nullptr},
        {form.Label1, QStringLiteral("krát"), nullptr},
        {form.Label2, QStringLiteral("čiara pod činiteľmi"), nullptr},
        {form.Label6, QStringLiteral("čiara pod medzivýsledkami"), nullptr},
        {form.Label3, form.Label3->text(), nullptr},
    };
    for (const auto &control : controls) {
        control.Control->setAccessibleName(control.Name);
        if (control.Description)
            control.Control->setAccessibleDescription(QString::fromUtf8(control.Description));
    }

    for (int index = 0; index < form.RadioGroup1->ItemCount(); ++index) {
        QRadioButton *item = form.RadioGroup1->Item(index);
        // The group's name is said as the focus enters it, not again as each
        // item's label.
        UseRadioItemInterface(*item);
        item->setAccessibleName(item->text());
        item->setAccessibleDescription(QStringLiteral("základ %1").arg(index + 2));
    }
}
