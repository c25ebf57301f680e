// SPDX-License-Identifier: MIT
#pragma once

// Reads one of the tests' JSON tables (layout.json, worked.json, junk.json)
// and stops the test at once when the file or an entry is not what the
// reader expects: a typing error in a table must not turn into an empty or
// zero expectation.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace jsontable {

[[noreturn]] inline void Fail(const char *path, const QByteArray &why)
{
    std::fprintf(stderr, "%s: %s\n", path, why.constData());
    std::abort();
}

inline QJsonDocument Read(const char *path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, "cannot be read");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull())
        Fail(path, "is not JSON: " + error.errorString().toUtf8());
    return document;
}

// The entry of object under key, which must be there.
inline QJsonValue Entry(const char *path, const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined())
        Fail(path, QByteArray("has no entry \"") + key + '"');
    return value;
}

inline int Number(const char *path, const QJsonValue &value, const char *what)
{
    if (!value.isDouble())
        Fail(path, QByteArray(what) + " is not a number");
    return value.toInt();
}

inline QString Text(const char *path, const QJsonValue &value, const char *what)
{
    if (!value.isString())
        Fail(path, QByteArray(what) + " is not a text");
    return value.toString();
}

// A pair of numbers, [x, y] or [width, height].
inline std::pair<int, int> Pair(const char *path, const QJsonValue &value, const char *what)
{
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != 2)
        Fail(path, QByteArray(what) + " is not a pair of numbers");
    return {Number(path, array[0], what), Number(path, array[1], what)};
}

} // namespace jsontable
