#pragma once

// The two saves of tst_faults and what a press of one should leave: the boxes the user
// sees (a question, an error, the reminder), what the target reads as, its mode and owner,
// and the folder's entries; and the differences, in words, from what a session reported.
// Included by tst_faults alone, in one source file: its names are that file's own.

#include "ChildProcess.h"
#include "Messages.h"
#include "WindowSupport.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QtTest>

enum class Save { Pool, MenuTree };
Q_DECLARE_METATYPE(Save)

namespace {

QString targetOf(Save save)
{
    return save == Save::Pool ? QStringLiteral("KApps.txt") : QStringLiteral("UserMenuTree.txt");
}

QString iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::NoIcon:
        return QStringLiteral("no icon");
    case QMessageBox::Critical:
        return QStringLiteral("Critical");
    case QMessageBox::Information:
        return QStringLiteral("Information");
    default:
        return QStringLiteral("icon %1").arg(int(icon));
    }
}

// A box as "caption | icon | buttons | text".
QStringList described(const QList<SeenBox> &boxes)
{
    QStringList lines;
    for (const SeenBox &box : boxes) {
        const bool onlyOk = box.buttons == QMessageBox::Ok && box.buttonCount == 1;
        lines << QStringList{box.caption, iconName(box.icon),
                             onlyOk ? QStringLiteral("OK") : box.buttonTexts.join(QLatin1Char('/')),
                             box.text}
                     .join(QStringLiteral(" | "));
    }
    return lines;
}

QString errorBox(const QString &text)
{
    return QStringLiteral("Zarimbo | Critical | OK | ") + text;
}

QString reminderBox()
{
    return QStringLiteral("Zarimbo | no icon | OK | ") + Reminder;
}

// The question before a save replaces a file, as its lines.
QString questionBox(const QStringList &lines)
{
    return QStringLiteral("Zarimbo | icon 2 | ") + ReplaceButton + QLatin1Char('/') + CancelButton +
           QStringLiteral(" | ") + (lines + QStringList{ReplaceFile}).join(QLatin1Char('\n'));
}

// What a press of a save button should leave: the question asked first, if any, and whether
// it was answered "Отмена"; the error box's text (none when the save goes through), what the
// target's name reads as, the mode and owner of the file it reads (empty for anything else)
// and what the working directory holds.
struct Press
{
    QString failure;
    QByteArray target;
    QString kept;
    QStringList entries;
    QStringList question;
    bool cancelled = false;
};

// What the boxes of one press should be: the question where one is asked; then, unless it
// was cancelled, the error box alone, or when the save goes through, the reminder after the
// menu tree and nothing after the pool.
QStringList boxesFor(Save save, const Press &press)
{
    QStringList boxes;
    if (!press.question.isEmpty())
        boxes << questionBox(press.question);
    if (press.cancelled)
        return boxes;
    if (!press.failure.isEmpty())
        return boxes << errorBox(press.failure);
    return save == Save::MenuTree ? boxes << reminderBox() : boxes;
}
} // namespace
Q_DECLARE_METATYPE(Press)
namespace {

Press saved(const QByteArray &target, const QString &kept, const QStringList &entries)
{
    return {QString(), target, kept, entries, {}, false};
}

Press refused(const QString &failure, const QByteArray &target, const QString &kept,
              const QStringList &entries)
{
    return {failure, target, kept, entries, {}, false};
}

// A press that asked the question first and was answered "Заменить": then as `then`.
Press asked(const QStringList &question, Press then)
{
    then.question = question;
    return then;
}

// A press that asked the question and was answered "Отмена" (or Esc): nothing changed.
Press cancelled(const QStringList &question, const QByteArray &target, const QString &kept,
                const QStringList &entries)
{
    return {QString(), target, kept, entries, question, true};
}

// Bytes as a failure message shows them: CR, LF and what is not printable ASCII escaped,
// and a long text cut, with its size.
QString shownBytes(const QByteArray &bytes, qsizetype from = 0)
{
    QString shown;
    for (qsizetype i = from; i < bytes.size() && i < from + 120; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        shown += c == '\r'               ? QStringLiteral("\\r")
                 : c == '\n'             ? QStringLiteral("\\n")
                 : c >= 0x20 && c < 0x7F ? QString(QLatin1Char(char(c)))
                                         : QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    if (from + 120 < bytes.size())
        shown += QStringLiteral("...");
    return QStringLiteral("%1 bytes%2: \"%3\"")
        .arg(bytes.size())
        .arg(from > 0 ? QStringLiteral(" from byte %1").arg(from) : QString())
        .arg(shown);
}

// What differs between one press as a session reported it (its fields under the press's
// name) and as it should be, in words; nothing when they agree.
QStringList pressDifferences(const ChildReport &report, const QString &press,
                             const QString &inWords, Save save, const Press &expected)
{
    QStringList differences;
    const auto field = [&](const char *name) {
        return press + QLatin1Char('.') + QLatin1String(name);
    };
    const auto differ = [&](const char *what, const QString &got, const QString &wanted) {
        differences << QStringLiteral("%1, %2:\n     got %3\n  wanted %4")
                           .arg(inWords, QLatin1String(what), got, wanted);
    };
    const QStringList boxes = report.list(field("boxes"));
    if (boxes != boxesFor(save, expected))
        differ("boxes", boxes.join(QStringLiteral(" / ")),
               boxesFor(save, expected).join(QStringLiteral(" / ")));
    const QByteArray target = report.text(field("target"));
    if (target != expected.target) {
        // Where long texts part, not only where they begin.
        qsizetype at = 0;
        while (at < target.size() && at < expected.target.size() &&
               target[at] == expected.target[at])
            ++at;
        const qsizetype from = at < 60 ? 0 : at - 20;
        differ("the target reads", shownBytes(target, from), shownBytes(expected.target, from));
    }
    const QString kept = QString::fromUtf8(report.text(field("kept")));
    if (kept != expected.kept)
        differ("the file's mode and owner", kept, expected.kept);
    const QStringList entries = report.list(field("entries"));
    if (entries != expected.entries)
        differ("the folder holds", entries.join(QStringLiteral(", ")),
               expected.entries.join(QStringLiteral(", ")));
    return differences;
}

} // namespace
