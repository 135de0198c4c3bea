/*
 * Shows the program's message boxes: error and notice boxes, a plain message, what a start found
 * of an interrupted save, the question before replacing a file, and the UTF-8 notice. Each box
 * built here is captioned with ProgramTitle and run modally through showModal or AskModally, which
 * make the previously active window active again afterwards. Error and notice texts pass through
 * showErrorText, which releases any mouse grab and adds the closing full stop. Catalog texts are
 * converted with shownText, while file names are decoded with QFile::decodeName.
 * AskBeforeReplacing collects one line per finding and hands them to AskReplaceOrCancel.
 */
#include "ui/MessageBoxes.h"

#include "files/SaveCauses.h"
#include "ui/ShownText.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace {

// Shows a box modally; the window that was active before it is active again afterwards.
void showModal(QMessageBox &box)
{
    // Held in a QPointer so that, if that window is destroyed while the box runs, the reactivation
    // is skipped. The box passed in must have an Ok button, because the relabelling below
    // dereferences what button() returns.
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    // Plain text, so that angle brackets or ampersands in a message are shown as typed and not
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    // The one button reads "OK" in any language the toolkit speaks.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
    if (wasActive)
        wasActive->activateWindow();
}

// The error box for a text as the user reads it.
void showErrorText(QString text, QMessageBox::Icon icon = QMessageBox::Critical)
{
    // Otherwise a control still holding the mouse grab would keep taking the mouse while the box
    // is up.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    // A text that ends in a sign at or below "." (a blank, ")", "!", "-") is left as it is.
    // Every Windows-1251 byte above "." shows as a character above it, so the rule reads
    // the same on bytes and on what is shown.
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += QLatin1Char('.');

    QMessageBox box(icon, ProgramTitle, text, QMessageBox::Ok);
    showModal(box);
}

} // namespace

void ShowErrorBox(const Text &message)
{
    // The catalog text is converted for display before the full-stop rule looks at its last
    // character.
    showErrorText(shownText(message));
}

namespace {

QString messageOf(const Error &error)
{
    // For example, "Cannot open " + "a.txt" + "" becomes "Cannot open a.txt", and showErrorText
    // then adds "." because 't' lies above '.'.
    return shownText(Text(error.messageBeforeName())) +
           QFile::decodeName(QByteArray::fromStdString(error.fileName())) +
           shownText(Text(error.messageAfterName()));
}

} // namespace

void ShowErrorBox(const Error &error)
{
    showErrorText(messageOf(error));
}

void ShowNoticeBox(const Error &notice)
{
    // Takes the same path as an error, including the grab release and the full stop, and differs
    // only in the icon.
    showErrorText(messageOf(notice), QMessageBox::Information);
}

void ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, ProgramTitle, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    showModal(box);
}

void ShowRecovery(const char *fileName, const Recovery &recovery)
{
    const QString file = QFile::decodeName(fileName);
    const QString copy = QFile::decodeName(QByteArray::fromStdString(recovery.copyName));
    // What the start did, with the box's icon; the texts name the file, then the copy.
    const auto tell = [&](QMessageBox::Icon icon, const QString &text) {
        QMessageBox box(icon, ProgramTitle, text.arg(file, copy), QMessageBox::Ok);
        showModal(box);
    };
    // Nothing and Left show no box. PutBack and NewWhole warn, and SetAside informs. Kept goes
    // through the error box, so it gets the grab release and the full stop.
    switch (recovery.outcome) {
    case Recovery::Nothing:
        return;
    case Recovery::PutBack:
        return tell(QMessageBox::Warning,
                    QStringLiteral("Сохранение файла %1 было прервано. Прежний текст файла "
                                   "восстановлен из копии %2."));
    case Recovery::NewWhole:
        return tell(QMessageBox::Warning,
                    QStringLiteral("Сохранение файла %1 было прервано, когда новый текст был уже "
                                   "записан целиком. Файл оставлен как есть, копия прежнего "
                                   "текста %2 удалена."));
    case Recovery::SetAside:
        return tell(QMessageBox::Information,
                    QStringLiteral("Файл %1 оставлен как есть. Копия прежнего текста сохранена "
                                   "под именем %2."));
    case Recovery::Left:
        return;
    case Recovery::Kept: {
        const Text cause = CauseText(recovery.cause);
        // The file and copy are filled in before the cause is appended, so a "%1" inside the cause
        // text is never substituted.
        showErrorText(QStringLiteral("Сохранение файла %1 было прервано, и вернуть прежний текст "
                                     "в файл не удалось: он лежит в %2. Пока эта копия лежит "
                                     "рядом, файл не сохраняется.")
                          .arg(file, copy) +
                      (cause.empty() ? QString() : QLatin1Char('\n') + shownText(cause)));
        return;
    }
    }
}

bool AskBeforeReplacing(const std::string &fileName, const SaveCheck &check)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(fileName));
    QStringList lines;
    // Findings are added in a fixed order, a line each, and the question always comes last. With
    // no findings, the box asks only "Заменить файл?".
    if (check.changed())
        lines << QStringLiteral("Файл %1 изменила другая программа или другое окно после того, "
                                "как Zarimbo его прочитал или сохранил.")
                     .arg(name);
    // The first line depends on whether the file was never read. The read cause follows on a line
    // of its own.
    if (check.seen == Seen::CannotTell)
        lines << (check.neverRead
                      ? QStringLiteral("Файл %1 не удалось прочитать при запуске: его текст не был "
                                       "прочитан и будет потерян.")
                      : QStringLiteral("Файл %1 не удалось проверить перед сохранением: изменила "
                                       "ли его другая программа, неизвестно."))
                     .arg(name)
              << shownText(ReadCauseText(check.error));
    if (check.unreadRest)
        lines << QStringLiteral("Файл %1 не удалось прочитать целиком: остаток файла будет "
                                "потерян.")
                     .arg(name);
    if (check.restLost)
        lines << QStringLiteral("Записи файла, которые не были загружены, не сохранятся.");
    lines << QStringLiteral("Заменить файл?");
    return AskReplaceOrCancel(lines.join(QLatin1Char('\n')));
}

bool AskReplaceOrCancel(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, ProgramTitle, text);
    box.setTextFormat(Qt::PlainText);
    QPushButton *const replace = box.addButton(QStringLiteral("Заменить"), QMessageBox::AcceptRole);
    QPushButton *const cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Only a click on "Заменить" gives true. Enter, Esc or any other way of closing the box leaves
    // the file as it is.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    AskModally(box);
    return box.clickedButton() == replace;
}

void AskModally(QMessageBox &box)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // As in showModal, a window destroyed while the box runs is not reactivated.
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    box.exec();
    if (wasActive)
        wasActive->activateWindow();
}

void ShowUtf8Notice(const QStringList &fileNames)
{
    if (fileNames.isEmpty())
        return;
    // With two files "a" and "b", the text reads "Файлы a и b похожи на текст в UTF-8."
    const bool one = fileNames.size() == 1;
    QMessageBox box(
        QMessageBox::Information, ProgramTitle,
        (one ? QStringLiteral("Файл %1 похож на текст в UTF-8.")
             : QStringLiteral("Файлы %1 похожи на текст в UTF-8."))
                .arg(fileNames.join(QStringLiteral(" и "))) +
            QStringLiteral("\nZarimbo читает и пишет Windows-1251: русские буквы из такого "
                           "файла показаны неверно, и «< Сохранить» запишет список в "
                           "Windows-1251. Пересохраните файл в Windows-1251 в редакторе, "
                           "если он должен читаться правильно."),
        QMessageBox::Ok);
    showModal(box);
}
