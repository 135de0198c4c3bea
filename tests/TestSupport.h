#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <string>

// Small helpers shared by the tests: files are compared as bytes.

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline std::string bytes(const QByteArray &b)
{
    return b.toStdString();
}
