// SPDX-License-Identifier: MIT
#pragma once

#include "exercise/exercise.h"
#include "tutor/tutor.h"
#include "widgetview.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class Memo;
class RadioGroup;

// The program's one window: the banner, the base group, the grid of cells laid
// out as a multiplication on paper, the message panel and the credits line.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // The window draws its exercises from random; by default a clock-seeded one.
    explicit TForm1(std::unique_ptr<RandomSource> random = nullptr, QWidget *parent = nullptr);
    ~TForm1() override;

    // Edit1 to Edit25 by number.
    QLineEdit *Edit(int number) const { return m_cells.at(number); }
    // The tutor's view of the window: its operations over the real widgets.
    WidgetView &View() { return *m_view; }
    // What the last handler did to the lesson; at first the exercise drawn
    // while the window was built.
    const TLessonEvent &Lesson() const { return m_lesson; }

    RadioGroup *RadioGroup1 = nullptr;
    Memo *Memo1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label6 = nullptr;

    TExercise Exercise;

    // Event handlers, each bound to the control and event in its name.
    void FormCreate(QObject *Sender);
    void RadioGroup1Click(QObject *Sender);
    void Edit7Change(QObject *Sender);
    void Edit8Change(QObject *Sender);
    void Edit9Change(QObject *Sender);
    void Edit10Change(QObject *Sender);
    void Edit11Change(QObject *Sender);
    void Edit12Change(QObject *Sender);
    void Edit13Change(QObject *Sender);
    void Edit14Change(QObject *Sender);
    void Edit15Change(QObject *Sender);
    void Edit16Change(QObject *Sender);
    void Edit17Change(QObject *Sender);
    void Edit18Change(QObject *Sender);
    void Edit19Change(QObject *Sender);
    void Edit20Change(QObject *Sender);
    void Edit21Change(QObject *Sender);
    void Edit22Change(QObject *Sender);
    void Edit23Change(QObject *Sender);
    void Edit24Change(QObject *Sender);
    void Edit25Change(QObject *Sender);

    // The change handler bound to answer cell 7 to 25.
    using ChangeHandler = void (TForm1::*)(QObject *);
    static ChangeHandler ChangeHandlerOf(int cell);

Q_SIGNALS:
    // A handler has finished, and the board shows its outcome. Handlers run
    // nested inside one another (setting a cell's text runs its handler at
    // once); this comes once, when the outermost one is done, with what it
    // did. The exercise drawn while the window is built comes before anyone
    // can listen: the board shows it once the constructor returns.
    void Handled(const TLessonEvent &event);

protected:
    bool event(QEvent *event) override;

private:
    // Spans one handler, counting how deeply handlers are nested.
    class Handling {
    public:
        explicit Handling(TForm1 &form);
        ~Handling();
        Handling(const Handling &) = delete;
        Handling &operator=(const Handling &) = delete;

    private:
        TForm1 &m_form;
    };

    void BuildLayout();
    void BindEvents();
    void FitFrame();
    void PlaceOnScreen(QSize outer);

    std::unique_ptr<RandomSource> m_random;
    std::array<QLineEdit *, kCellCount + 1> m_cells{};
    // Made once the controls they work on exist.
    std::optional<WidgetView> m_view;
    std::optional<Tutor> m_tutor;
    // Each handler leaves its outcome here as it returns; nested ones return
    // first, so the outermost handler's is the one told.
    TLessonEvent m_lesson;
    int m_handlerDepth = 0;
    bool m_frameFitted = false;
};
