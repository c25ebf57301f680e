// SPDX-License-Identifier: MIT
#pragma once

// The layout the tests expect, read from tests/layout.json: where every
// control stands and how large it is, in pixels at 96 dpi from the top-left
// corner of the client area, the fonts, the panel's line count, the ink of
// the factor digits, which cell holds which digit of which row, the order in
// which the answer cells open, and the base selected at start. The tests' own table, written apart from the program's
// layout so that a control moved in the program fails the tests; the Python
// tests read the same file through tests/layout.py.

#include "jsontable.h"

#include <QColor>
#include <QHash>
#include <QJsonArray>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstddef>

#ifndef NASOBENIE_LAYOUT_JSON
#error "NASOBENIE_LAYOUT_JSON must name tests/layout.json"
#endif

namespace layout {

struct Control {
    // A label sizes itself to its text: only its place is fixed, its size invalid.
    QRect Box;
    int FontPixels = 0;
};

// The cells of the grid by row and order: Factor1[j] holds digit j of the
// first factor, Partial[k][j] digit j of partial row k, Result[c] digit c of
// the product.
struct Grid {
    std::array<int, 3> Factor1{};
    std::array<int, 3> Factor2{};
    std::array<std::array<int, 4>, 3> Partial{};
    std::array<int, 7> Result{};
};

struct Table {
    QString FontFamily;
    QRect Window;
    int WindowFontPixels = 0;
    // Openbox's default frame around the client area: left, title bar,
    // right, bottom edge.
    QMargins OpenboxFrame;
    QSize CellSize;
    int CellFontPixels = 0;
    QPoint Cells[26]; // [1..25]
    QHash<QString, Control> Controls;
    int PanelLines = 0;
    QColor Red;
    QColor Black;
    Grid CellGrid;
    int StartBase = 0;
};

inline const Table &Read()
{
    static const Table table = [] {
        constexpr const char *path = NASOBENIE_LAYOUT_JSON;
        using namespace jsontable;
        const QJsonObject root = jsontable::Read(path).object();
        const auto point = [&](const QJsonValue &value, const char *what) {
            const auto [x, y] = Pair(path, value, what);
            return QPoint(x, y);
        };
        const auto size = [&](const QJsonValue &value, const char *what) {
            const auto [width, height] = Pair(path, value, what);
            return QSize(width, height);
        };
        const auto colour = [&](const char *name) {
            const QJsonArray rgb = Entry(path, Entry(path, root, "ink").toObject(), name).toArray();
            if (rgb.size() != 3)
                Fail(path, QByteArray("ink ") + name + " is not three numbers");
            return QColor(Number(path, rgb[0], name), Number(path, rgb[1], name), Number(path, rgb[2], name));
        };

        Table t;
        t.FontFamily = jsontable::Text(path, Entry(path, root, "font_family"), "font_family");
        const QJsonObject window = Entry(path, root, "window").toObject();
        t.Window = QRect(point(Entry(path, window, "place"), "window place"),
                         size(Entry(path, window, "size"), "window size"));
        t.WindowFontPixels = Number(path, Entry(path, window, "font_pixels"), "window font");
        const QJsonArray frame = Entry(path, window, "openbox_frame").toArray();
        if (frame.size() != 4)
            Fail(path, "window openbox_frame is not four numbers");
        t.OpenboxFrame = QMargins(Number(path, frame[0], "openbox_frame"), Number(path, frame[1], "openbox_frame"),
                                  Number(path, frame[2], "openbox_frame"), Number(path, frame[3], "openbox_frame"));
        const QJsonObject cell = Entry(path, root, "cell").toObject();
        t.CellSize = size(Entry(path, cell, "size"), "cell size");
        t.CellFontPixels = Number(path, Entry(path, cell, "font_pixels"), "cell font");
        const QJsonArray cells = Entry(path, root, "cells").toArray();
        if (cells.size() != 25)
            Fail(path, "cells does not list 25 places");
        for (int number = 1; number <= 25; ++number)
            t.Cells[number] = point(cells[number - 1], "a cell's place");
        const QJsonObject controls = Entry(path, root, "controls").toObject();
        for (auto entry = controls.begin(); entry != controls.end(); ++entry) {
            const QJsonObject control = entry.value().toObject();
            const QPoint place = point(Entry(path, control, "place"), "a control's place");
            const QJsonValue extent = control.value(QLatin1StringView("size"));
            const int font = Number(path, Entry(path, control, "font_pixels"), "a control's font");
            t.Controls.insert(entry.key(),
                              {QRect(place, extent.isUndefined() ? QSize() : size(extent, "a control's size")), font});
        }
        t.PanelLines = Number(path, Entry(path, root, "panel_lines"), "panel_lines");
        t.Red = colour("red");
        t.Black = colour("black");
        const QJsonObject grid = Entry(path, root, "grid").toObject();
        const auto row = [&](const QJsonValue &value, auto &cells, const char *what) {
            const QJsonArray array = value.toArray();
            if (array.size() != qsizetype(cells.size()))
                Fail(path,
                     QByteArray("grid ") + what + " does not list " + QByteArray::number(cells.size()) + " cells");
            for (std::size_t i = 0; i < cells.size(); ++i)
                cells[i] = Number(path, array[qsizetype(i)], what);
        };
        row(Entry(path, grid, "factor1"), t.CellGrid.Factor1, "factor1");
        row(Entry(path, grid, "factor2"), t.CellGrid.Factor2, "factor2");
        const QJsonArray partial = Entry(path, grid, "partial").toArray();
        if (partial.size() != 3)
            Fail(path, "grid partial does not list 3 rows");
        for (int k = 0; k < 3; ++k)
            row(partial[k], t.CellGrid.Partial[k], "partial");
        row(Entry(path, grid, "result"), t.CellGrid.Result, "result");
        t.StartBase = Number(path, Entry(path, root, "start_base"), "start_base");
        return t;
    }();
    return table;
}

// The box of Edit1 to Edit25.
inline QRect CellBox(int cell)
{
    return QRect(Read().Cells[cell], Read().CellSize);
}

inline const Grid &CellGrid()
{
    return Read().CellGrid;
}

// The answer cells in the order they open: each partial row from its ones
// upwards, then the product from column 0 leftwards.
inline std::array<int, 19> AnswerOrder()
{
    std::array<int, 19> order{};
    std::size_t next = 0;
    for (const auto &row : CellGrid().Partial) {
        for (int cell : row)
            order[next++] = cell;
    }
    for (int cell : CellGrid().Result)
        order[next++] = cell;
    return order;
}

// A control other than a cell, by its object name; stops the test if the
// table has none of that name.
inline const Control &ControlNamed(const QString &name)
{
    const auto found = Read().Controls.constFind(name);
    if (found == Read().Controls.constEnd())
        jsontable::Fail(NASOBENIE_LAYOUT_JSON, "has no control " + name.toUtf8());
    return *found;
}

} // namespace layout
