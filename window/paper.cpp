// SPDX-License-Identifier: MIT
#include "paper.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The paper's own colours.
constexpr QColor kPaper{255, 255, 255};
// Waiting and done cells are shaded, a done digit in dark grey: locked, and
// still reading at more than 7:1.
constexpr QColor kShade{224, 224, 224};
constexpr QColor kDoneInk{64, 64, 64};
// The bold inner edge of the open cell, black, and of the focused cell,
// blue like the selection; both stand at 6:1 or more on the paper.
constexpr QColor kMark{0, 0, 0};
constexpr QColor kFocus{0, 92, 197};
constexpr QColor kSelectedText{255, 255, 255};
constexpr int kMarkWidth = 2;
// The least contrast of a box's edge against the window, and of the open
// cell's edge against the others.
constexpr double kEdgeContrast = 3.0;
// The desktop's text colour is kept on the paper from this contrast up.
constexpr double kInkContrast = 7.0;
// Where the text stood in the toolkit's framed edit box, which the layout's
// cells were drawn for; the paper draws its own edges inside this margin.
constexpr int kTextInset = 1;

// WCAG 2.1 relative luminance and contrast ratio.
double Luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor &one, const QColor &other)
{
    const double a = Luminance(one) + 0.05;
    const double b = Luminance(other) + 0.05;
    return a > b ? a / b : b / a;
}

// The grey of a relative luminance.
QColor Grey(double luminance)
{
    const double value = luminance <= 0.0031308 ? 12.92 * luminance : 1.055 * std::pow(luminance, 1 / 2.4) - 0.055;
    const int level = std::clamp(static_cast<int>(std::lround(255 * value)), 0, 255);
    return QColor(level, level, level);
}

struct Edges {
    QColor Quiet; // every box
    QColor Loud;  // the open cell
};

// Edges that stand out from the window, whatever its colour: the loud one is
// black or white, whichever stands farther from the window; the quiet one is
// the grey that stands as far from the window as from the loud edge. On any
// window that black or white leaves at 9:1 or more (light and dark schemes
// alike) both ratios reach 3:1. A window near mid-grey has its quiet edges on
// its other side.
Edges EdgesAround(const QColor &window)
{
    const double toBlack = Contrast(window, Qt::black);
    const double toWhite = Contrast(window, Qt::white);
    const bool darkLoud = toBlack >= toWhite;
    const QColor loud = darkLoud ? QColor(Qt::black) : QColor(Qt::white);
    if (std::max(toBlack, toWhite) < kEdgeContrast * kEdgeContrast)
        return {darkLoud ? QColor(Qt::white) : QColor(Qt::black), loud};
    const double between = std::sqrt((Luminance(window) + 0.05) * (Luminance(loud) + 0.05)) - 0.05;
    return {Grey(between), loud};
}

// A ring of the given width just inside box.
void DrawRing(QPainter &painter, const QRect &box, int width, const QColor &colour)
{
    painter.fillRect(box.left(), box.top(), box.width(), width, colour);
    painter.fillRect(box.left(), box.bottom() - width + 1, box.width(), width, colour);
    painter.fillRect(box.left(), box.top() + width, width, box.height() - 2 * width, colour);
    painter.fillRect(box.right() - width + 1, box.top() + width, width, box.height() - 2 * width, colour);
}

QPalette PaperPalette(const QColor &ink)
{
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool done = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Base, done ? kShade : kPaper);
        palette.setColor(group, QPalette::Window, done ? kShade : kPaper);
        palette.setColor(group, QPalette::Text, done ? kDoneInk : ink);
        palette.setColor(group, QPalette::WindowText, done ? kDoneInk : ink);
        palette.setColor(group, QPalette::Highlight, kFocus);
        palette.setColor(group, QPalette::HighlightedText, kSelectedText);
    }
    return palette;
}

} // namespace

PaperCell::PaperCell(QWidget *parent)
    : QLineEdit(parent)
{
    // The box is drawn here, not by the style: no style frame, the paper's
    // own fill, and the text where it stood inside the framed box.
    setFrame(false);
    setTextMargins(kTextInset, kTextInset, kTextInset, kTextInset);
    setAutoFillBackground(true);
    setPalette(PaperPalette(Ink(parent->palette())));
}

QColor PaperCell::Ink(const QPalette &desktop)
{
    const QColor text = desktop.color(QPalette::Active, QPalette::WindowText);
    return Contrast(text, kPaper) >= kInkContrast ? text : QColor(Qt::black);
}

void PaperCell::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const QWidget *around = parentWidget();
    const Edges edges = EdgesAround(around->palette().color(around->backgroundRole()));
    const bool open = isEnabled() && !isReadOnly();
    DrawRing(painter, rect(), 1, open ? edges.Loud : edges.Quiet);
    if (hasFocus() || open)
        DrawRing(painter, rect().adjusted(1, 1, -1, -1), kMarkWidth, hasFocus() ? kFocus : kMark);
}
