#pragma once

#include "catalog/Catalog.h"
#include "files/LineList.h"
#include "ui/MainUnit.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

// What a message box showed before the user closed it.
struct SeenBox
{
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons; // the standard buttons it offered
    qsizetype buttonCount;                // all its buttons, standard or not
};

// Closes every message box as soon as it is shown, the way a user would (by default with
// Enter; any key or Qt::LeftButton for a click on its OK button), and remembers each one.
class BoxCloser : public QObject
{
public:
    explicit BoxCloser(int key = Qt::Key_Return)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, key] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_closing)
                return;
            m_closing = box;
            boxes.append({box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                          box->buttons().size()});
            if (key == Qt::LeftButton)
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key(key));
        });
        m_timer.start(10);
    }

    QList<SeenBox> boxes;

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_closing;
};

