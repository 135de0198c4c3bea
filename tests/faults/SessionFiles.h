#pragma once

// What the folder of a tst_faults session holds: the catalogs as a run starts and as its
// saves write them, the menu tree, and the top section pasted into UberSection.
// Included by tst_faults alone, in one source file: its names are that file's own.

#include "CatalogFixtures.h"
#include "Messages.h"

#include <QByteArray>
#include <QList>

namespace {

// A top section pasted into UberSection that makes the menu tree about 17 KB.
const QByteArray LargeTop = QByteArray(17000, 't');

const QByteArray Groups = record(101, "Group 1") + record(102, "Group 2");

// The pool of a typical run has four applications, the third with a Cyrillic name; a
// large one has a hundred, with long names, about 24 KB.
int poolSize(bool large)
{
    return large ? 100 : 4;
}

QByteArray appName(int n, bool large)
{
    const QByteArray name =
        n == 3 ? QByteArray("\xCF\xEE\xF7\xF2\xE0") : "App" + QByteArray::number(n);
    return large ? name + ' ' + QByteArray(200, char('a' + n % 26)) : name;
}

// A pool file of more records than the pool takes.
constexpr int OverCapacity = 230;

QByteArray poolOf(int from, int to)
{
    QByteArray bytes;
    for (int n = from; n <= to; ++n)
        bytes += record(n, appName(n, false));
    return bytes;
}

// Another user's file that a link planted in a shared folder leads to.
const QByteArray Thesis = "thesis\r\n";

// KApps.txt as the run starts.
QByteArray earlierPool(bool large)
{
    QByteArray bytes;
    for (int n = 1; n <= poolSize(large); ++n)
        bytes += record(n, appName(n, large));
    return bytes;
}

// KApps.txt as SaveList writes it, once the first application is deleted.
QByteArray savedPool(bool large)
{
    QByteArray bytes;
    for (int n = 2; n <= poolSize(large); ++n)
        bytes += record(n, appName(n, large));
    return bytes;
}

// The menu tree of the two groups when the first one lists these applications.
QByteArray tree(const QByteArray &top, const QList<int> &entries)
{
    QByteArray items;
    for (const int n : entries)
        items += idOf(n) + ';';
    return "[" + top + "]\r\nItems = " + idOf(101) + ';' + idOf(102) + ";\r\n[" + idOf(101) +
           "]\r\nItems = " + items + "\r\n[" + idOf(102) + "]\r\nItems = \r\n";
}

// UserMenuTree.txt as an earlier run left it: its groups empty, so that what the window reads
// back at start adds no entry to those the session places.
const QByteArray EarlierTree = tree(DefaultTopId, {});

} // namespace
