// SPDX-License-Identifier: MIT
// libFuzzer target: the input is a script of learner events played on one real
// main window, headless; after every event the oracle of walk.h compares the
// board with its prediction and the standing rules, and any difference aborts.
//
// Input: byte 0 picks the seed and the base of the input's own first exercise,
// started by a base change so that no earlier input shows through. Then one
// byte per event, event = byte % 8, some events taking more bytes:
//   0  the right digit, typed
//   1  a click on the current cell, then the right digit, typed
//   2  digit b % 10, typed
//   3  raw text, pasted: byte n, then n % 16 bytes read as UTF-8 (n < 128) or
//      as Latin-1 (n >= 128)
//   4  composed text, pasted: byte n, then n % 16 bytes each picking one of 32
//      characters a learner's paste may hold (digits, blanks, signs, foreign digits)
//   5  a click on radio item b % 9
//   6  key k into cell c (two bytes: c, k)
//   7  a click on cell b % 25 + 1

#include "harness.h"

#include <QClipboard>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct Rig {
    walk::SeededRandom *Random = nullptr;
    TForm1 *Form = nullptr;
    std::unique_ptr<walk::Oracle> Oracle;
};
Rig *g_rig = nullptr;

using fuzz::Script;

struct Key {
    Qt::Key Code;
    Qt::KeyboardModifiers Modifiers;
    const char *Text;
};
const Key kKeys[] = {
    {Qt::Key_0, Qt::NoModifier, "0"},        {Qt::Key_5, Qt::NoModifier, "5"},
    {Qt::Key_9, Qt::NoModifier, "9"},        {Qt::Key_A, Qt::NoModifier, "a"},
    {Qt::Key_Space, Qt::NoModifier, " "},    {Qt::Key_Minus, Qt::NoModifier, "-"},
    {Qt::Key_Backspace, Qt::NoModifier, ""}, {Qt::Key_Delete, Qt::NoModifier, ""},
    {Qt::Key_Z, Qt::ControlModifier, ""},    {Qt::Key_Y, Qt::ControlModifier, ""},
    {Qt::Key_V, Qt::ControlModifier, ""},    {Qt::Key_A, Qt::ControlModifier, ""},
    {Qt::Key_Home, Qt::NoModifier, ""},      {Qt::Key_Return, Qt::NoModifier, ""},
    {Qt::Key_Insert, Qt::ShiftModifier, ""}, {Qt::Key_unknown, Qt::NoModifier, "\xd9\xa3"},
};

// Digits and what a paste may bring along with them.
const QString kAlphabet = QStringLiteral("0123456789 \t\n-+.xa\u013e\u0663\uff13\u00b3\u0001\u200f\u00bd\u0660"
                                         "\u07c3\u0d69\u2162\u2460\u00a0")
                          + QChar(u'\0');

QString Composed(const QByteArray &picks)
{
    QString text;
    for (char pick : picks)
        text += kAlphabet[static_cast<unsigned char>(pick) % kAlphabet.size()];
    return text;
}

void Check(const std::vector<std::string> &problems, const char *event)
{
    if (problems.empty())
        return;
    std::fprintf(stderr, "The board broke a rule after %s:\n%s", event, walk::Joined(problems).c_str());
    std::abort();
}

void ClickItem(Rig &rig, int item)
{
    rig.Oracle->Before();
    QTest::mouseClick(rig.Form->RadioGroup1->Item(item), Qt::LeftButton);
    Check(rig.Oracle->After({walk::Action::PickBase, item}), "a click on a radio item");
}

void Paste(QLineEdit *cell, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    cell->selectAll();
    cell->insert(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_rig = new Rig;
    fuzz::Window &window = fuzz::MakeWindow("fuzz_board");
    g_rig->Random = window.Random;
    g_rig->Form = window.Form.get();
    g_rig->Oracle = std::make_unique<walk::Oracle>(*g_rig->Form, *g_rig->Random);
    Check(g_rig->Oracle->CheckStartUp(), "the start-up");
    fuzz::Show(window);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Rig &rig = *g_rig;
    TForm1 &form = *rig.Form;
    walk::Oracle &oracle = *rig.Oracle;
    Script script(data, size);

    // A fresh exercise of this input's own: leave the target item, then pick
    // it with the generator seeded from the input.
    const std::uint8_t start = script.Byte();
    const int item = start % 9;
    ClickItem(rig, (item + 1) % 9);
    rig.Random->SetSeed(start);
    ClickItem(rig, item);

    while (!script.AtEnd()) {
        const std::uint8_t event = script.Byte();
        oracle.Before();
        const int current = oracle.CurrentCell();
        QLineEdit *cell = form.Edit(current);
        walk::Action action{walk::Action::Input, current};
        const char *what = "";
        switch (event % 8) {
        case 1:
            QTest::mouseClick(cell, Qt::LeftButton);
            Check(oracle.After({walk::Action::ClickCell, current}), "a click on the current cell");
            oracle.Before();
            [[fallthrough]];
        case 0:
            what = "the right digit";
            QTest::keyClick(cell, char('0' + oracle.ExpectedDigit()));
            break;
        case 2:
            what = "a digit";
            QTest::keyClick(cell, char('0' + script.Byte() % 10));
            break;
        case 3: {
            what = "a pasted raw text";
            const std::uint8_t length = script.Byte();
            const QByteArray bytes = script.Bytes(length % 16);
            Paste(cell, length < 128 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes));
            break;
        }
        case 4:
            what = "a pasted text";
            Paste(cell, Composed(script.Bytes(script.Byte() % 16)));
            break;
        case 5:
            what = "a click on a radio item";
            action = {walk::Action::PickBase, script.Byte() % 9};
            QTest::mouseClick(form.RadioGroup1->Item(action.Index), Qt::LeftButton);
            break;
        case 6: {
            what = "a key";
            const int target = script.Byte() % kCellCount + 1;
            const Key &key = kKeys[script.Byte() % std::size(kKeys)];
            QTest::sendKeyEvent(QTest::Click, form.Edit(target), key.Code, QString::fromUtf8(key.Text), key.Modifiers);
            break;
        }
        case 7:
            what = "a click on a cell";
            action = {walk::Action::ClickCell, script.Byte() % kCellCount + 1};
            QTest::mouseClick(form.Edit(action.Index), Qt::LeftButton);
            break;
        }
        Check(oracle.After(action), what);
    }
    return 0;
}
