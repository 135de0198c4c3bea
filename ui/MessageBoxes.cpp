#include "ui/MessageBoxes.h"

#include "files/Cp1251.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace {

// Shows a box modally; the window that was active before it is active again afterwards.
void showModal(QMessageBox &box)
{
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    box.setTextFormat(Qt::PlainText);
    box.exec();
    if (wasActive)
        wasActive->activateWindow();
}

} // namespace

QString shownText(const Text &text)
{
    return QString::fromStdU16String(fromCp1251(text));
}

Text typedText(const QString &text)
{
    return toCp1251(text.toStdU16String());
}

void ShowErrorBox(const Text &message)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    Text text = message;
    // A message that ends in a sign at or below "." (a blank, ")", "!", "-") is left as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';

    QMessageBox box(QMessageBox::Critical, ProgramTitle, shownText(text), QMessageBox::Ok);
    showModal(box);
}

void ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, ProgramTitle, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    showModal(box);
}
