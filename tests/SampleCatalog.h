/*
 * Fixed catalog contents for the tests: the groups and applications files as raw bytes, where each
 * line is an id, a semicolon and a name ending in CR LF, with the ids in file order and the
 * display names as QStrings.
 */
#pragma once

#include <QByteArray>
#include <QString>

// The sample catalog: three groups and five applications, with Windows-1251 names.
inline const QByteArray SampleGroups =
    "6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a;\xCE\xF4\xE8\xF1\r\n"
    "9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b;\xC8\xE3\xF0\xFB\r\n"
    "0f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b;\xD1\xE2\xFF\xE7\xFC\r\n";
// Uses the same id;name line form as SampleGroups, and WindowScene writes it to KApps.txt by
// default.
inline const QByteArray SampleApps =
    "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f;\xCA\xE0\xEB\xFC\xEA\xF3\xEB\xFF\xF2\xEE\xF0\r\n"
    "2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e;\xC7\xE0\xEC\xE5\xF2\xEA\xE8\r\n"
    "3c4d5e6f-7a8b-4c9d-8e0f-2a3b4c5d6e7f;\xCF\xEE\xF7\xF2\xE0\r\n"
    "4d5e6f7a-8b9c-4d0e-9f1a-3b4c5d6e7f8a;\xD8\xE0\xF5\xEC\xE0\xF2\xFB\r\n"
    "5e6f7a8b-9c0d-4e1f-8a2b-4c5d6e7f8a9b;\xCA\xE0\xF0\xF2\xFB\r\n";

// Entry i is the id on line i of SampleGroups, so a test can name a group by its row.
inline const QString GroupIds[] = {QStringLiteral("6d1f0a2e-3b4c-4d5e-8f6a-7b8c9d0e1f2a"),
                                   QStringLiteral("9e8d7c6b-5a4f-4e3d-9c2b-1a0f9e8d7c6b"),
                                   QStringLiteral("0f1e2d3c-4b5a-4697-8a7b-6c5d4e3f2a1b")};
inline const QString GroupNames[] = {QStringLiteral("Офис"), QStringLiteral("Игры"),
                                     QStringLiteral("Связь")};
// Entry i is the id on line i of SampleApps; treeWithFirstGroup picks its applications from here
// by index.
inline const QString AppIds[] = {QStringLiteral("1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f"),
                                 QStringLiteral("2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e"),
                                 QStringLiteral("3c4d5e6f-7a8b-4c9d-8e0f-2a3b4c5d6e7f"),
                                 QStringLiteral("4d5e6f7a-8b9c-4d0e-9f1a-3b4c5d6e7f8a"),
                                 QStringLiteral("5e6f7a8b-9c0d-4e1f-8a2b-4c5d6e7f8a9b")};
inline const QString AppNames[] = {QStringLiteral("Калькулятор"), QStringLiteral("Заметки"),
                                   QStringLiteral("Почта"), QStringLiteral("Шахматы"),
                                   QStringLiteral("Карты")};
