#include "ui/MessageBoxes.h"

#include "ui/ShownText.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace {

// Shows a box modally; the window that was active before it is active again afterwards.
void showModal(QMessageBox &box)
{
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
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
    showErrorText(shownText(message));
}

namespace {

QString messageOf(const Error &error)
{
    return shownText(Text(error.messageBeforeName())) +
           QFile::decodeName(QByteArray::fromStdString(error.fileName()));
}

} // namespace

void ShowErrorBox(const Error &error)
{
    showErrorText(messageOf(error));
}

void ShowNoticeBox(const Error &notice)
{
    showErrorText(messageOf(notice), QMessageBox::Information);
}

void ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, ProgramTitle, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    showModal(box);
}
