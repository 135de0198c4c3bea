/*
 * Asks the start's question about a recovery copy in a warning box. The box names the file, the
 * copy and when it was made, and gives the doubt's text. It also says what each of its three
 * buttons does. The answer comes from the button that was clicked.
 */
#include "ui/RecoveryQuestion.h"

#include "ui/MessageBoxes.h"
#include "ui/ShownText.h"

#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString shownName(const std::string &name)
{
    // The names are file-system bytes, decoded the way QFile decodes file names.
    return QFile::decodeName(QByteArray::fromStdString(name));
}

} // namespace

CopyAnswer AskAboutRecoveryCopy(const CopyQuestion &question)
{
    const QString made =
        QDateTime::fromSecsSinceEpoch(question.madeAt).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    const QString text =
        QStringLiteral("Рядом с файлом %1 лежит копия прежнего текста %2 от %3, и не видно, что "
                       "её оставило прерванное сохранение этого файла.")
            .arg(shownName(question.fileName), shownName(question.copyName), made) +
        QLatin1Char('\n') + shownText(DoubtText(question.doubt)) + QLatin1Char('\n') +
        QStringLiteral("«Вернуть прежний текст» запишет текст копии в файл. «Оставить файл» "
                       "оставит файл как есть, а копию сохранит под именем %1. «Отмена» ничего "
                       "не меняет: файл не сохраняется, пока копия лежит рядом.")
            .arg(shownName(question.asideName));
    QMessageBox box(QMessageBox::Warning, ProgramTitle, text);
    // Plain text, so a file name with "<" or "&" shows as it is and is not read as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton *const putBack =
        box.addButton(QStringLiteral("Вернуть прежний текст"), QMessageBox::AcceptRole);
    QPushButton *const keep =
        box.addButton(QStringLiteral("Оставить файл"), QMessageBox::AcceptRole);
    QPushButton *const cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == putBack)
        return CopyAnswer::PutBack;
    if (box.clickedButton() == keep)
        return CopyAnswer::KeepFile;
    // Esc, closing the box and "Отмена" all end here.
    return CopyAnswer::Cancel;
}
