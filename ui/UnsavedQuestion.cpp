/*
 * Builds a warning box that lists the work about to be lost, names its buttons for a close or a
 * reload, shows it modally, and maps the button pressed back to a WorkAnswer.
 */
#include "ui/UnsavedQuestion.h"

#include "ui/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

WorkAnswer AskAboutUnsavedWork(Losing when, const QStringList &lost)
{
    QStringList lines = lost;
    // Only the last item gets a full stop, and the rest are joined by semicolons: two items read
    // "a;\nb.".
    if (!lines.isEmpty())
        lines.last() += QLatin1Char('.');
    const QString head = when == Losing::OnClose ? QStringLiteral("При закрытии пропадут:\n")
                                                 : QStringLiteral("При загрузке KApps.txt "
                                                                  "пропадут:\n");
    QMessageBox box(QMessageBox::Warning, ProgramTitle, head + lines.join(QStringLiteral(";\n")),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Plain text, so nothing in the listed lines is taken as markup.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Save)->setText(QStringLiteral("Сохранить"));
    box.button(QMessageBox::Discard)
        ->setText(when == Losing::OnClose ? QStringLiteral("Не сохранять")
                                          : QStringLiteral("Заменить"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    AskModally(box);
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Save:
        return WorkAnswer::Save;
    case QMessageBox::Discard:
        return WorkAnswer::Discard;
    // A box closed with no button pressed comes back as NoButton and counts as Cancel.
    default:
        return WorkAnswer::Cancel;
    }
}
