#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Catalog and registry files as the tests write them, and the working directory as it stands.

// A valid Id whose last digits are n.
inline QByteArray idOf(int n)
{
    return "00000000-0000-4000-8000-" + QByteArray::number(n).rightJustified(12, '0');
}

// One catalog line, "Id;Name" with CR LF, for the Id of n.
inline QByteArray record(int n, const QByteArray &name)
{
    return idOf(n) + ';' + name + "\r\n";
}

// One registry section, as the device writes it.
inline QByteArray section(int n, const QByteArray &name)
{
    return "[" + idOf(n) + "]\r\nVersion = 1.0\r\nName = " + name + "\r\nPath = \\x\r\n";
}

// Every entry of the working directory with its bytes.
inline QStringList directoryListing()
{
    QStringList listing;
    const QFileInfoList entries = QDir::current().entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries)
        listing << entry.fileName() + QStringLiteral(": ") +
                       (entry.isDir() ? QStringLiteral("<directory>")
                                      : QString::fromLatin1(readBytes(entry.filePath())));
    return listing;
}
