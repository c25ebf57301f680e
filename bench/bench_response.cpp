// SPDX-License-Identifier: MIT
//
// How fast the real window answers the learner: one check of an answer cell
// (a right digit, a wrong digit with its nested run and hint, a rejected
// text), a whole exercise of nineteen right digits with the start of the
// follow-on, and the way from a key press to the repainted cell and panel.
// Runs on the real TForm1 and its widgets, shown on the offscreen platform.
// The right digits come from a copy of the window's exercise record, worked
// out with the record's own arithmetic; the exercises come from a seeded
// source, so that every run works through the same ones.

#include "accessibility/accessiblewindow.h"
#include "exercise/exercise.h"
#include "exercise/random.h"
#include "tutor/steps.h"
#include "tutor/view.h"
#include "window/form1.h"
#include "window/memo.h"
#include "window/radiogroup.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <time.h>

namespace {

class SeededRandom final : public RandomSource {
public:
    void Reseed() override { m_engine.seed(kSeed); }
    int RandomBelow(int n) override { return std::uniform_int_distribution<int>(0, n - 1)(m_engine); }

private:
    static constexpr std::uint32_t kSeed = 20240611;
    std::mt19937 m_engine{kSeed};
};

// The first and the last answer cell of an exercise, from the tutor's own
// table: the benchmark times the program's order, it does not check it.
const int kFirstCell = kSteps.front().Cell;
const int kLastCell = kSteps.back().Cell;

// Counts the paint events of the widgets it watches.
class PaintCounter final : public QObject {
public:
    int Count(const QObject *widget) const { return m_counts.value(widget); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[watched];
        return false;
    }

private:
    QHash<const QObject *, int> m_counts;
};

// The window with a seeded exercise, shown, and what the learner knows of it.
class Board {
public:
    Board()
        : m_form(std::make_unique<SeededRandom>())
    {
        m_form.show();
        m_exposed = QTest::qWaitForWindowExposed(&m_form);
    }

    bool Exposed() const { return m_exposed; }
    TForm1 &Form() { return m_form; }
    QLineEdit *Cell(int number) const { return m_form.Edit(number); }

    // The one answer cell that takes input, or 0.
    int OpenCell() const
    {
        for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell) {
            if (Cell(cell)->isEnabled())
                return cell;
        }
        return 0;
    }

    int Base() const { return m_form.RadioGroup1->ItemIndex() + 2; }

    // The digit that belongs in a cell, from a worked copy of the exercise.
    int RightDigit(int cell) const
    {
        TExercise worked = m_form.Exercise;
        worked.Base = Base();
        for (int row = 0; row < 3; ++row)
            worked.ComputePartialRow(row);
        worked.ComputeSum();
        const TStep &step = StepOfCell(cell);
        if (step.Row == kResultRow)
            return worked.SumDigit[step.Order];
        return worked.Partial[step.Row].Digit[step.Order];
    }

    int WrongDigit(int cell) const { return (RightDigit(cell) + 1) % Base(); }

    static QString Text(int digit) { return QString(QChar(u'0' + digit)); }

    // Enters right digits until the given cell is the open one.
    bool WorkUpTo(int cell)
    {
        for (int open = OpenCell(); open != cell; open = OpenCell()) {
            if (open == 0)
                return false;
            Cell(open)->setText(Text(RightDigit(open)));
        }
        return true;
    }

    // Lets the window paint what the last entry changed, as the event loop would.
    static void Settle() { QCoreApplication::sendPostedEvents(); }

private:
    TForm1 m_form;
    // The program's screen-reader texts follow every entry, as when it runs.
    AccessibleWindow m_accessible{m_form};
    bool m_exposed = false;
};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Times the one action of each iteration. The clock gives the benchmark's
// time; the thread's processor time, which a busy machine does not inflate,
// is reported next to it as the cpu_us counter (per iteration).
class Stopwatch {
public:
    explicit Stopwatch(benchmark::State &state)
        : m_state(state)
    {
    }
    ~Stopwatch()
    {
        m_state.counters["cpu_us"] = benchmark::Counter(m_processor * 1e6, benchmark::Counter::kAvgIterations);
    }

    template<typename Action>
    void Time(Action &&action)
    {
        const double processorStart = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        action();
        const auto end = std::chrono::steady_clock::now();
        m_processor += ThreadSeconds() - processorStart;
        m_state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }

private:
    benchmark::State &m_state;
    double m_processor = 0.0;
};

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// A right digit in whatever cell is open; the last cell, which starts the
// follow-on exercise, is entered between the timed ones.
void RightDigit(benchmark::State &state)
{
    Board board;
    Stopwatch stopwatch(state);
    for (auto _ : state) {
        int cell = board.OpenCell();
        if (cell == kLastCell) {
            board.Cell(cell)->setText(Board::Text(board.RightDigit(cell)));
            cell = board.OpenCell();
        }
        QLineEdit *edit = board.Cell(cell);
        const QString text = Board::Text(board.RightDigit(cell));
        stopwatch.Time([&] { edit->setText(text); });
        if (edit->isEnabled() || board.OpenCell() == 0) {
            state.SkipWithError("a right digit did not move the board on");
            break;
        }
        Board::Settle();
    }
}

// A wrong digit in the given cell, erased by the check with its nested run.
void WrongDigit(benchmark::State &state, int cell)
{
    Board board;
    if (!board.WorkUpTo(cell)) {
        state.SkipWithError("the cell was never reached");
        return;
    }
    QLineEdit *edit = board.Cell(cell);
    const QString text = Board::Text(board.WrongDigit(cell));
    Stopwatch stopwatch(state);
    for (auto _ : state) {
        stopwatch.Time([&] { edit->setText(text); });
        if (!edit->text().isEmpty() || !edit->isEnabled() || board.Form().Memo1->Line(FeedbackLine).isEmpty()) {
            state.SkipWithError("a wrong digit was not erased and answered");
            break;
        }
        Board::Settle();
    }
}

// A text that is no single digit, erased with the reminder of the range.
void RejectedText(benchmark::State &state, const char *text)
{
    Board board;
    QLineEdit *edit = board.Cell(kFirstCell);
    const QString rejected = QString::fromUtf8(text);
    Stopwatch stopwatch(state);
    for (auto _ : state) {
        stopwatch.Time([&] { edit->setText(rejected); });
        if (!edit->text().isEmpty() || board.Form().Memo1->Line(FeedbackLine).isEmpty()) {
            state.SkipWithError("a rejected text was not erased and answered");
            break;
        }
        Board::Settle();
    }
}

// Nineteen right digits, the last of which starts the follow-on exercise.
void WholeExercise(benchmark::State &state)
{
    Board board;
    const long residentBefore = ResidentKiB();
    Stopwatch stopwatch(state);
    for (auto _ : state) {
        std::array<QString, kSteps.size()> digits;
        for (std::size_t i = 0; i < kSteps.size(); ++i)
            digits[i] = Board::Text(board.RightDigit(kSteps[i].Cell));
        stopwatch.Time([&] {
            for (std::size_t i = 0; i < kSteps.size(); ++i)
                board.Cell(kSteps[i].Cell)->setText(digits[i]);
        });
        if (board.OpenCell() != kFirstCell || !board.Cell(kLastCell)->text().isEmpty()) {
            state.SkipWithError("the exercise did not end in a follow-on");
            break;
        }
        Board::Settle();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSteps.size()));
    state.counters["rss_growth_KiB"] = static_cast<double>(ResidentKiB() - residentBefore);
}

// From the key press of a digit to the cell and the panel painted anew.
void KeyToPaint(benchmark::State &state, bool right)
{
    Board board;
    if (!board.Exposed()) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    PaintCounter painted;
    QWidget *panel = board.Form().Memo1->viewport();
    panel->installEventFilter(&painted);
    for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell)
        board.Cell(cell)->installEventFilter(&painted);
    Board::Settle();

    Stopwatch stopwatch(state);
    for (auto _ : state) {
        int cell = board.OpenCell();
        if (right && cell == kLastCell) {
            board.Cell(cell)->setText(Board::Text(board.RightDigit(cell)));
            Board::Settle();
            cell = board.OpenCell();
        }
        QLineEdit *edit = board.Cell(cell);
        edit->setFocus();
        const int digit = right ? board.RightDigit(cell) : board.WrongDigit(cell);
        const char key = static_cast<char>('0' + digit);
        const int cellPaints = painted.Count(edit);
        const int panelPaints = painted.Count(panel);

        stopwatch.Time([&] {
            QTest::keyClick(edit, key);
            Board::Settle();
        });
        if (painted.Count(edit) == cellPaints || painted.Count(panel) == panelPaints) {
            state.SkipWithError("the cell or the panel was not painted anew");
            break;
        }
        if (right == edit->isEnabled()) {
            state.SkipWithError("the key did not reach the check");
            break;
        }
    }
}

struct WrongCase {
    const char *Name;
    int Cell;
};

// Cells whose wrong digits are answered in each of the ways there are.
constexpr WrongCase kWrongCases[] = {
    {"Edit10_product", 10},    {"Edit9_product_and_carry", 9},        {"Edit7_copied_carry_range_only", 7},
    {"Edit25_copy_digit", 25}, {"Edit22_sum_of_three_and_carry", 22}, {"Edit20_copy_number", 20},
    {"Edit19_copy_carry", 19},
};

struct RejectedCase {
    const char *Name;
    const char *Text;
};

constexpr RejectedCase kRejectedCases[] = {
    {"letter", "a"},
    {"two_digits", "12"},
    {"superscript_two", "²"},
};

void RegisterAll()
{
    const auto manual = [](benchmark::internal::Benchmark *bench) {
        bench->UseManualTime()->Unit(benchmark::kMicrosecond);
    };
    manual(benchmark::RegisterBenchmark("Check/RightDigit", RightDigit));
    for (const WrongCase &row : kWrongCases)
        manual(
            benchmark::RegisterBenchmark((std::string("Check/WrongDigit/") + row.Name).c_str(), WrongDigit, row.Cell));
    for (const RejectedCase &row : kRejectedCases)
        manual(benchmark::RegisterBenchmark((std::string("Check/RejectedText/") + row.Name).c_str(), RejectedText,
                                            row.Text));
    manual(benchmark::RegisterBenchmark("WholeExercise", WholeExercise));
    manual(benchmark::RegisterBenchmark("KeyToPaint/RightDigit", KeyToPaint, true));
    manual(benchmark::RegisterBenchmark("KeyToPaint/WrongDigit", KeyToPaint, false));
}

} // namespace

int main(int argc, char *argv[])
{
    // Headless unless told otherwise: real widgets, painted into memory.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
