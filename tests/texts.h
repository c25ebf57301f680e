// SPDX-License-Identifier: MIT
#pragma once

// The Slovak texts the tests expect, read from tests/texts.json: the tests'
// own table, written apart from the program's texts so that a text changed in
// the program fails the tests instead of changing their expectations with it.
// The Python tests read the same file through tests/texts.py.
//
// A text may hold placeholders written {name}; Text() fills them. A key that is
// not in the table, or a placeholder left unfilled or never there, stops the
// test at once: a typing error in a test must not turn into an empty
// expectation.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#ifndef NASOBENIE_TEXTS_JSON
#error "NASOBENIE_TEXTS_JSON must name tests/texts.json"
#endif

namespace texts {

// One placeholder's value: a text or a decimal number.
struct Value {
    Value(const char *name, const QString &text)
        : Name(name)
        , Text(text)
    {
    }
    Value(const char *name, int number)
        : Name(name)
        , Text(QString::number(number))
    {
    }
    const char *Name;
    QString Text;
};

[[noreturn]] inline void Fail(const QByteArray &why)
{
    std::fprintf(stderr, "tests/texts.json: %s\n", why.constData());
    std::abort();
}

// Key to text, read once; the walk asks for texts after every event.
inline const QHash<QString, QString> &Table()
{
    static const QHash<QString, QString> table = [] {
        QFile file(QStringLiteral(NASOBENIE_TEXTS_JSON));
        if (!file.open(QIODevice::ReadOnly))
            Fail("cannot be read from " NASOBENIE_TEXTS_JSON);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (!document.isObject())
            Fail("is not one JSON object: " + error.errorString().toUtf8());
        QHash<QString, QString> entries;
        const QJsonObject object = document.object();
        for (auto entry = object.begin(); entry != object.end(); ++entry) {
            if (!entry.value().isString())
                Fail("the value of \"" + entry.key().toUtf8() + "\" is not a text");
            entries.insert(entry.key(), entry.value().toString());
        }
        return entries;
    }();
    return table;
}

// The text of key with its placeholders filled.
inline QString Text(const char *key, std::initializer_list<Value> values = {})
{
    const auto entry = Table().constFind(QLatin1StringView(key));
    if (entry == Table().constEnd())
        Fail(QByteArray("has no text \"") + key + '"');
    QString text = *entry;
    for (const Value &value : values) {
        const QString placeholder = u'{' + QLatin1StringView(value.Name) + u'}';
        if (!text.contains(placeholder))
            Fail(QByteArray("text \"") + key + "\" has no placeholder {" + value.Name + '}');
        text.replace(placeholder, value.Text);
    }
    if (text.contains(u'{'))
        Fail(QByteArray("text \"") + key + "\" has a placeholder left unfilled");
    return text;
}

// The name of the radio item of a base (2 to 10).
inline QString BaseName(int base)
{
    return Text(QByteArray("group.item." + QByteArray::number(base)).constData());
}

} // namespace texts
