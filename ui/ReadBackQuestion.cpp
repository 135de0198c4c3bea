/*
 * Builds the question asked before a build replaces a UserMenuTree.txt that the read-back could
 * not place whole, and asks it through AskReplaceOrCancel. The text is a fixed lead, a line with
 * the cause, a line for each kind of loss that has any, and then the question. Group losses are
 * named by group.
 */
#include "ui/ReadBackQuestion.h"

#include "ui/MessageBoxes.h"
#include "ui/ShownText.h"

#include <QStringList>

#include <algorithm>

namespace {

// A group by its name, cut where a long one would widen the box past the screen.
QString groupName(const Catalog &catalog, size_t g)
{
    // A name of 75 characters shows as its first 60 and "…"; one of 60 or fewer shows whole.
    constexpr qsizetype Shown = 60;
    QString name = shownText(catalog.GrpTable[g].Name);
    if (name.size() > Shown)
        name = name.left(Shown) + QChar(0x2026);
    return QStringLiteral("«") + name + QStringLiteral("»");
}

QString causeOf(const MenuTreeLosses &lost)
{
    // Any non-zero NotAMenuTree names this cause in place of the lost places in groups.
    if (lost.NotAMenuTree)
        return QStringLiteral("это не дерево меню: в нём нет ни одного заголовка раздела");
    return QStringLiteral("при запуске не всё из него нашло место в группах");
}

// One line for each kind of loss, each ending in ";".
QStringList lossLines(const MenuTreeLosses &lost, const Catalog &catalog)
{
    QStringList lines;
    // A count of zero or less adds no line, so only kinds that lost something are listed.
    const auto counted = [&lines](int64_t count, const QString &what) {
        if (count > 0)
            lines << what + QStringLiteral(": ") + QString::number(count);
    };
    counted(lost.NotAMenuTree, QStringLiteral("весь его текст, непустых строк"));
    // Ties the "100" written in the text below to the real capacity, so a change to MaxGroupApps
    // stops the build until the text follows it.
    static_assert(MaxGroupApps == 100, "the text below names the capacity");
    // A negative GrpCount becomes zero groups here instead of wrapping to a huge size_t.
    for (size_t g = 0; g < size_t(std::max(0, catalog.GrpCount)); ++g) {
        counted(lost.PastFull[g],
                QStringLiteral("приложения группы %1 сверх 100").arg(groupName(catalog, g)));
        counted(lost.AmbiguousParts[g],
                QStringLiteral("список группы %1, который делится на приложения не одним "
                               "способом, Id через «;»")
                    .arg(groupName(catalog, g)));
    }
    counted(lost.GroupsLacking, QStringLiteral("группы, которых нет в KGroups.txt"));
    counted(lost.SectionsUnlisted, QStringLiteral("разделы групп, которых нет в списке надсекции"));
    counted(lost.EntriesOfThose, QStringLiteral("приложения в этих группах и разделах"));
    if (lost.TopAmbiguous)
        lines << QStringLiteral("список групп надсекции, который делится на группы не одним "
                                "способом");
    if (lost.OrderDiffers)
        lines << QStringLiteral("порядок групп надсекции: группы будут записаны в порядке "
                                "KGroups.txt");
    counted(lost.SkippedLines, QStringLiteral("строки вне разделов"));
    if (lost.TopIdChanged)
        lines << QStringLiteral("Id надсекции таким, как в файле: поле «Имя Надсекции» "
                                "показывает его иначе");
    // Each line becomes "– what: n;", and the last one's ";" turns to ".", as in "– строки вне
    // разделов: 3.".
    for (QString &line : lines)
        line = QStringLiteral("– ") + line + QLatin1Char(';');
    if (!lines.isEmpty())
        lines.last().back() = u'.';
    return lines;
}

} // namespace

QString ReadBackLossText(const MenuTreeLosses &lost, const Catalog &catalog)
{
    QStringList text{
        QStringLiteral("«Собрать» заменит файл, и то, что в нём есть, но не нашло места в "
                       "группах, пропадёт."),
        QStringLiteral("UserMenuTree.txt: ") + causeOf(lost) + QLatin1Char('.'),
        QStringLiteral("Новый файл не сохранит:")};
    // The lead, the loss lines and the question, one per line of the box.
    text << lossLines(lost, catalog) << QStringLiteral("Заменить файл?");
    return text.join(QLatin1Char('\n'));
}

bool AskBeforeDroppingReadBack(const MenuTreeLosses &lost, const Catalog &catalog)
{
    return AskReplaceOrCancel(ReadBackLossText(lost, catalog));
}
