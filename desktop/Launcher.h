#pragma once

// zarimbo-open: Zarimbo reads no arguments and works on the catalogs of its working folder,
// so the desktop runs this instead. It starts Zarimbo in the folder of each opened catalog,
// once a folder, or, opened with no file (from the menu), in the folder the user chooses.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

// The folder Zarimbo works in for a path the desktop hands over: the path itself when it is
// a folder, otherwise the folder that holds it ("." for a bare name). Bytes as given.
QByteArray folderOf(const QByteArray &path);

// Shows the desktop's folder dialog, starting in start; the chosen folder, empty on Cancel.
// A folder that holds neither catalog is refused with a box that says so, and the dialog
// asks again. Needs a QApplication.
QByteArray askForFolder(const QString &start);

// Starts program (with no arguments) in the folder of every path, once a folder, the first
// in this process; with no paths, in the folder that ask gives, and nothing when that is
// empty. Returns only when it did not replace this process: the exit status to end with
// (0 when nothing was asked for, 1 when no folder could be entered).
int openCatalogs(const QByteArray &program, const QByteArrayList &paths,
                 const std::function<QByteArray()> &ask);
