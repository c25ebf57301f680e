// SPDX-License-Identifier: MIT
// A long random walk over the real window: right and wrong digits, junk typed
// and pasted, clicks on cells and on the base group, each checked against the
// reference oracle of walk.h. NASOBENIE_WALK_ENTRIES sets its length and
// NASOBENIE_WALK_SEED its seed; the same seed replays the same walk.

#include "accessibility/accessiblewindow.h"
#include "junk.h"
#include "walk.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <random>

namespace {

long long EnvNumber(const char *name, long long fallback)
{
    bool ok = false;
    const long long value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? value : fallback;
}

// QTest reports every key or click that a disabled control refuses; the walk
// makes thousands of those on purpose.
QtMessageHandler g_previousHandler = nullptr;
void QuietRefusals(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("not accepted by receiving widget")))
        return;
    g_previousHandler(type, context, message);
}

// The junk table's texts, made with a digit when they are used: the single
// characters are typed, the rest pasted whole. The walk leaves out the texts
// of many thousand characters, which the tutor's entry table pastes once each;
// at the walk's rate they would only slow it.
constexpr int kLongestPaste = 1000;

QList<const junk::Entry *> JunkEntries(bool keys)
{
    QList<const junk::Entry *> entries;
    for (const junk::Entry &entry : junk::Entries()) {
        if (entry.Key == keys && junk::Text(entry, 0).size() <= kLongestPaste)
            entries << &entry;
    }
    return entries;
}

struct EditingKey {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
};
const EditingKey kEditingKeys[] = {
    {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Z, Qt::ControlModifier},
    {Qt::Key_Y, Qt::ControlModifier},    {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier},
    {Qt::Key_Home, Qt::NoModifier},      {Qt::Key_Left, Qt::NoModifier},   {Qt::Key_Return, Qt::NoModifier},
};

// One learner's hands on the window, driven by a seeded die.
class Learner {
public:
    Learner(TForm1 &form, walk::Oracle &oracle, std::uint32_t seed)
        : m_form(form)
        , m_oracle(oracle)
        , m_die(seed)
    {
    }

    // Does one thing and says what, for the oracle and for a failure report.
    walk::Action Act(QString &told)
    {
        const int cell = m_oracle.CurrentCell();
        QLineEdit *edit = m_form.Edit(cell);
        const int expected = m_oracle.ExpectedDigit();
        const int roll = Below(1000);
        if (roll < 520) {
            told = QStringLiteral("types the right digit %1 into Edit%2").arg(expected).arg(cell);
            QTest::keyClick(edit, char('0' + expected));
        } else if (roll < 720) {
            const int digit = (expected + 1 + Below(9)) % 10;
            told = QStringLiteral("types the wrong digit %1 into Edit%2").arg(digit).arg(cell);
            QTest::keyClick(edit, char('0' + digit));
        } else if (roll < 800) {
            const QString text = junk::Text(*Pick(m_keys), Below(10));
            told = QStringLiteral("types \"%1\" into Edit%2").arg(text).arg(cell);
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
        } else if (roll < 880) {
            const QString text = Below(2) ? junk::Text(*Pick(m_pastes), expected) : RandomText();
            told = QStringLiteral("pastes \"%1\" into Edit%2").arg(text).arg(cell);
            edit->selectAll();
            edit->insert(text);
        } else if (roll < 910) {
            const EditingKey &key = Pick(kEditingKeys);
            QGuiApplication::clipboard()->setText(junk::Text(*Pick(m_pastes), expected));
            told = QStringLiteral("presses key %1 with modifiers %2 in Edit%3")
                       .arg(int(key.Key), 0, 16)
                       .arg(int(key.Modifiers), 0, 16)
                       .arg(cell);
            QTest::keyClick(edit, key.Key, key.Modifiers);
        } else if (roll < 945) {
            const int target = 1 + Below(kCellCount);
            const int digit = Below(10);
            told = QStringLiteral("types %1 into Edit%2").arg(digit).arg(target);
            QTest::keyClick(m_form.Edit(target), char('0' + digit));
        } else if (roll < 993) {
            const int target = 1 + Below(kCellCount);
            told = QStringLiteral("clicks Edit%1").arg(target);
            QTest::mouseClick(m_form.Edit(target), Qt::LeftButton);
            return {walk::Action::ClickCell, target};
        } else {
            const int item = Below(9);
            told = QStringLiteral("clicks radio item %1").arg(item);
            QTest::mouseClick(m_form.RadioGroup1->Item(item), Qt::LeftButton);
            return {walk::Action::PickBase, item};
        }
        return {walk::Action::Input, cell};
    }

private:
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_die); }
    template<typename T, std::size_t N>
    const T &Pick(const T (&items)[N])
    {
        return items[Below(int(N))];
    }
    template<typename T>
    const T &Pick(const QList<T> &items)
    {
        return items[Below(int(items.size()))];
    }

    // Up to six characters of digits, blanks, controls, signs and foreign digits.
    QString RandomText()
    {
        static const QString alphabet = QStringLiteral("0123456789 \t\n-+.xľ\u0663\uff11\u00b9\u0000\u0007");
        QString text;
        const int length = Below(7);
        for (int i = 0; i < length; ++i)
            text += alphabet[Below(int(alphabet.size()))];
        return text;
    }

    TForm1 &m_form;
    walk::Oracle &m_oracle;
    std::mt19937 m_die;
    const QList<const junk::Entry *> m_keys = JunkEntries(true);
    const QList<const junk::Entry *> m_pastes = JunkEntries(false);
};

} // namespace

class tst_Walk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void walk();
    void oracleNoticesBrokenBoard_data();
    void oracleNoticesBrokenBoard();
};

void tst_Walk::walk()
{
    const long long entries = EnvNumber("NASOBENIE_WALK_ENTRIES", 50000);
    const auto seed = static_cast<std::uint32_t>(EnvNumber("NASOBENIE_WALK_SEED", 20260101));

    auto source = std::make_unique<walk::SeededRandom>(seed);
    walk::SeededRandom &random = *source;
    TForm1 form(std::move(source));
    const AccessibleWindow accessible(form);
    walk::Oracle oracle(form, random);
    const auto startUp = oracle.CheckStartUp();
    QVERIFY2(startUp.empty(), walk::Joined(startUp).c_str());

    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    g_previousHandler = qInstallMessageHandler(QuietRefusals);
    Learner learner(form, oracle, seed ^ 0x5bd1e995u);
    QElapsedTimer timer;
    timer.start();
    for (long long entry = 1; entry <= entries; ++entry) {
        oracle.Before();
        QString told;
        const walk::Action action = learner.Act(told);
        const auto problems = oracle.After(action);
        if (!problems.empty()) {
            qInstallMessageHandler(g_previousHandler);
            QString report = QStringLiteral("seed %1, entry %2: the learner %3").arg(seed).arg(entry).arg(told);
            for (const std::string &problem : problems)
                report += QStringLiteral("\n  ") + QString::fromStdString(problem);
            QFAIL(qPrintable(report));
        }
        // Let the window paint now and then, as it would between keystrokes.
        if (entry % 1000 == 0)
            QCoreApplication::processEvents();
    }
    qInstallMessageHandler(g_previousHandler);

    const walk::Tally &tally = oracle.Counts();
    qInfo("seed %u: %lld entries (%lld right, %lld wrong, %lld rejected digits or texts, %lld base changes), "
          "%lld exercises completed, in %.1f s",
          seed, entries, tally.Correct, tally.Wrong, tally.Rejected, tally.BaseChanges, tally.Completed,
          timer.elapsed() / 1000.0);
    // A walk long enough to mean anything reaches every kind of event.
    if (entries >= 5000) {
        QVERIFY(tally.Completed > 0);
        QVERIFY(tally.BaseChanges > 0);
        QVERIFY(tally.Wrong > 0);
        QVERIFY(tally.Rejected > 0);
    }
}

// The oracle is only worth its walk if it sees a board gone wrong. Each row
// breaks one thing behind the tutor's back, after a few right digits.
void tst_Walk::oracleNoticesBrokenBoard_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("noticed");

    QTest::newRow("a word in line 7") << 0 << QStringLiteral("line 7 reads");
    QTest::newRow("a factor digit turned red") << 1 << QStringLiteral("Edit4 has ink");
    QTest::newRow("a waiting cell enabled") << 2 << QStringLiteral("not exactly one answer cell");
    QTest::newRow("a done cell's digit changed") << 3 << QStringLiteral("done cell Edit9 holds");
    QTest::newRow("the feedback line rewritten") << 4 << QStringLiteral("line 4 reads");
    QTest::newRow("the carry line emptied after a wrong digit") << 5 << QStringLiteral("line 3 reads \"\"");
}

void tst_Walk::oracleNoticesBrokenBoard()
{
    QFETCH(int, damage);
    QFETCH(QString, noticed);

    auto source = std::make_unique<walk::SeededRandom>(7);
    walk::SeededRandom &random = *source;
    TForm1 form(std::move(source));
    const AccessibleWindow accessible(form);
    walk::Oracle oracle(form, random);
    const auto startUp = oracle.CheckStartUp();
    QVERIFY2(startUp.empty(), walk::Joined(startUp).c_str());
    // Two right digits, so that Edit10 and Edit9 are done and Edit8 is current.
    for (int i = 0; i < 2; ++i) {
        oracle.Before();
        QTest::keyClick(form.Edit(oracle.CurrentCell()), char('0' + oracle.ExpectedDigit()));
        const auto problems = oracle.After({});
        QVERIFY2(problems.empty(), walk::Joined(problems).c_str());
    }

    oracle.Before();
    const int wrong = (oracle.ExpectedDigit() + 1) % 10;
    QTest::keyClick(form.Edit(8), char('0' + wrong));
    switch (damage) {
    case 0:
        form.Memo1->ReplaceLine(7, QStringLiteral("!"));
        break;
    case 1:
        form.View().SetFontColor(4, TColor::clRed);
        break;
    case 2:
        form.Edit(12)->setEnabled(true);
        break;
    case 3: {
        const QSignalBlocker quiet(form.Edit(9));
        form.Edit(9)->setText(form.Edit(9)->text() == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    }
    case 4:
        form.Memo1->ReplaceLine(
            FeedbackLine,
            texts::Text("hint.arithmetic", {{"base", 5}, {"expression", QStringLiteral("0.0")}, {"result", 0}}));
        break;
    case 5:
        form.Memo1->ReplaceLine(CarryLine, QString());
        break;
    }
    const std::string all = walk::Joined(oracle.After({}));
    QVERIFY2(QString::fromStdString(all).contains(noticed), all.c_str());
}

QTEST_MAIN(tst_Walk)
#include "tst_walk.moc"
