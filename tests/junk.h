// SPDX-License-Identifier: MIT
#pragma once

// Texts that are not one digit, read from tests/junk.json: the one table of
// junk input for the tutor's entry table, the random walk and the desktop's
// pastes (through tests/junk.py).

#include "jsontable.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#ifndef NASOBENIE_JUNK_JSON
#error "NASOBENIE_JUNK_JSON must name tests/junk.json"
#endif

namespace junk {

struct Entry {
    QString Name;
    QString Text;           // {digit} stands for a digit
    char32_t DigitFrom = 0; // not 0: the text is this script's form of the digit
    int Repeat = 1;
    bool Key = false; // one character a learner can type
};

inline const QList<Entry> &Entries()
{
    static const QList<Entry> entries = [] {
        constexpr const char *path = NASOBENIE_JUNK_JSON;
        QList<Entry> all;
        const QJsonArray list = jsontable::Entry(path, jsontable::Read(path).object(), "junk").toArray();
        for (const QJsonValue &value : list) {
            const QJsonObject object = value.toObject();
            Entry entry;
            entry.Name = jsontable::Text(path, jsontable::Entry(path, object, "name"), "name");
            if (object.contains(QLatin1StringView("digit_from")))
                entry.DigitFrom =
                    char32_t(jsontable::Number(path, object.value(QLatin1StringView("digit_from")), "digit_from"));
            else
                entry.Text = jsontable::Text(path, jsontable::Entry(path, object, "text"), "text");
            entry.Repeat = object.value(QLatin1StringView("repeat")).toInt(1);
            entry.Key = object.value(QLatin1StringView("key")).toBool(false);
            all.append(entry);
        }
        return all;
    }();
    return entries;
}

// The entry's text, its {digit} and its script's digit made from digit.
inline QString Text(const Entry &entry, int digit)
{
    QString text;
    if (entry.DigitFrom != 0) {
        const char32_t code = entry.DigitFrom + char32_t(digit);
        text = QString::fromUcs4(&code, 1);
    } else {
        text = QString(entry.Text).replace(QLatin1StringView("{digit}"), QString::number(digit));
    }
    return text.repeated(entry.Repeat);
}

} // namespace junk
