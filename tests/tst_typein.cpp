// "< Ввести": the dialog that types in one pool record, driven as a user types, pastes and
// presses Enter; what it appends, and what "< Сохранить" then writes.

#include "CatalogFixtures.h"
#include "WindowScene.h"

#include "files/CatalogFiles.h"
#include "files/FileSession.h"
#include "ui/Look.h"
#include "ui/ShownText.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

const QString GoodId = QStringLiteral("6f7a8b9c-0d1e-4f2a-8b3c-5d6e7f8a9b0c");

// The dialog, while it is open.
QDialog *typeInDialog()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    return dialog && dialog->objectName() == QLatin1String("TypeIn") ? dialog : nullptr;
}

// Keys to the dialog's window, where the platform puts them.
void keyTo(QDialog *dialog, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(dialog->windowHandle(), k, modifiers);
}

void typeTo(QDialog *dialog, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const QString typed = text.mid(i, pair ? 2 : 1);
        QTest::sendKeyEvent(QTest::Click, dialog->windowHandle(),
                            pair ? Qt::Key_unknown : Qt::Key(typed.at(0).toUpper().unicode()),
                            typed, Qt::NoModifier);
        i += pair ? 1 : 0;
    }
}

// What the dialog showed the user as it was left.
struct DialogSeen
{
    bool opened = false;
    QString focusAtStart; // the field with the focus as it opened
    QString id, name, warning;
    bool okEnabled = false;
    bool ringOnTheWindow = false; // the window's focus ring shows, around the dialog
};

// Presses a way into the dialog, lets the user act in it, and reads what it shows before
// the last key. act returns the key that ends it (Enter, Esc).
DialogSeen useDialog(TMainForm &w, const std::function<void()> &open,
                     const std::function<Qt::Key(QDialog *)> &act)
{
    DialogSeen seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QDialog *dialog = typeInDialog();
        if (seen.opened || !dialog || !dialog->isVisible())
            return;
        seen.opened = true;
        poll.stop();
        (void)QTest::qWaitFor(
            [&] {
                const QWidget *focus = QApplication::focusWidget();
                return focus && focus->window() == dialog;
            },
            10000);
        if (QWidget *focus = QApplication::focusWidget())
            seen.focusAtStart = focus->objectName();
        if (const auto *ring = w.findChild<FocusRing *>())
            seen.ringOnTheWindow = ring->isVisible();
        const Qt::Key last = act(dialog);
        seen.id = dialog->findChild<QLineEdit *>(QStringLiteral("TypeInId"))->text();
        seen.name = dialog->findChild<QLineEdit *>(QStringLiteral("TypeInName"))->text();
        seen.warning = dialog->findChild<QLabel *>(QStringLiteral("TypeInWarning"))->text();
        seen.okEnabled =
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled();
        keyTo(dialog, last);
        // Enter on a record that is not right leaves the dialog open: the user gives up.
        if (typeInDialog())
            keyTo(dialog, Qt::Key_Escape);
    });
    poll.start(10);
    open();
    // The user goes on once the window is theirs again.
    (void)QTest::qWaitForWindowActive(&w);
    return seen;
}

} // namespace

class TypeInTest : public QObject
{
    Q_OBJECT

private slots:
    void record_data();
    void record();
    void insertOpensItAndTheNewRowIsInSight();
    void escapeChangesNothing();
    void fullPoolSaysSo();
};

void TypeInTest::record_data()
{
    QTest::addColumn<QString>("id");      // typed, or pasted where paste is set
    QTest::addColumn<bool>("paste");      // the Id comes from the clipboard, Ctrl+V
    QTest::addColumn<QString>("name");    // typed after Tab
    QTest::addColumn<QString>("warning"); // shown before Enter; empty: none, and OK is on
    QTest::addColumn<QByteArray>(
        "saved"); // the record's line in KApps.txt after a save; empty: none

    const QByteArray goodLine = GoodId.toLatin1() + ";\xCD\xEE\xE2\xEE\xE5\r\n"; // Новое
    QTest::newRow("a good record")
        << GoodId << false << QStringLiteral("Новое") << QString() << goodLine;
    QTest::newRow("a name with ';' and blanks around")
        << GoodId << false << QStringLiteral(" a;b ") << QString()
        << GoodId.toLatin1() + "; a;b \r\n";
    QTest::newRow("an empty name")
        << GoodId << false << QString() << QString() << GoodId.toLatin1() + ";\r\n";
    QTest::newRow("an id pasted with blanks and a line break")
        << QStringLiteral("  ") + GoodId + QStringLiteral(" \r\nnext line") << true
        << QStringLiteral("Новое") << QString() << goodLine;
    QTest::newRow("an emoji in the name is left out")
        << GoodId << false << QStringLiteral("Нов\U0001F600ое") << QString() << goodLine;
    QTest::newRow("a short id")
        << GoodId.left(35) << false << QStringLiteral("Новое")
        << QStringLiteral("В Ид 35 знаков, а нужно ровно 36: иначе KApps.txt не вернёт запись "
                          "такой, как она введена.")
        << QByteArray();
    QTest::newRow("a long id") << GoodId + u'0' << false << QStringLiteral("Новое")
                               << QStringLiteral("В Ид 37 знаков, а нужно ровно 36: иначе "
                                                 "KApps.txt не вернёт запись такой, как она "
                                                 "введена.")
                               << QByteArray();
    QTest::newRow("an id the pool has")
        << AppIds[2] << false << QStringLiteral("Новое")
        << QStringLiteral("Такой Ид уже есть в пуле, у «Почта».") << QByteArray();
    // Typed characters Windows-1251 lacks are left out; the Id is then one short.
    QTest::newRow("an id with a character outside Windows-1251")
        << GoodId.left(35) + QStringLiteral("文") << false << QStringLiteral("Новое")
        << QStringLiteral("В Ид 35 знаков, а нужно ровно 36: иначе KApps.txt не вернёт запись "
                          "такой, как она введена.")
        << QByteArray();
}

void TypeInTest::record()
{
    QFETCH(QString, id);
    QFETCH(bool, paste);
    QFETCH(QString, name);
    QFETCH(QString, warning);
    QFETCH(QByteArray, saved);

    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    clickRow(w.AppList, 1);

    const DialogSeen seen = useDialog(
        w, [&] { press(w.Custom); },
        [&](QDialog *dialog) {
            if (paste) {
                QGuiApplication::clipboard()->setText(id);
                keyTo(dialog, Qt::Key_V, Qt::ControlModifier);
            } else {
                typeTo(dialog, id);
            }
            keyTo(dialog, Qt::Key_Tab);
            typeTo(dialog, name);
            return Qt::Key_Return;
        });

    QVERIFY(seen.opened);
    QCOMPARE(seen.focusAtStart, QStringLiteral("TypeInId"));
    QVERIFY(!seen.ringOnTheWindow);
    QCOMPARE(seen.warning, warning);
    QCOMPARE(seen.okEnabled, warning.isEmpty());
    QCOMPARE(boxesInWords(s.boxes()), QString());
    QVERIFY(!typeInDialog());
    if (saved.isEmpty()) {
        QCOMPARE(rowsOf(w.AppList).size(), 5);
        QCOMPARE(s.catalog->PoolCount, 5);
        QCOMPARE(highlighted(w.AppList), QList<int>{1});
        return;
    }
    // Appended, chosen and in sight, in the labels too.
    QCOMPARE(rowsOf(w.AppList).size(), 6);
    QCOMPARE(highlighted(w.AppList), QList<int>{5});
    QCOMPARE(shown(w).first(), seen.id);
    QVERIFY(
        w.AppList->viewport()->rect().intersects(w.AppList->visualItemRect(w.AppList->item(5))));
    QVERIFY(w.isWindowModified());

    ::key(w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(boxesInWords(s.boxes()), QString());
    QCOMPARE(readBytes(s.dir.file(QStringLiteral("KApps.txt"))).mid(SampleApps.size()), saved);
    // And it comes back as typed.
    Catalog fresh;
    FileSession session;
    LoadApps(fresh, session);
    QCOMPARE(fresh.PoolCount, 6);
    QCOMPARE(shownText(fresh.AppPool[5].Id), seen.id);
    QCOMPARE(shownText(fresh.AppPool[5].Name), seen.name);
    // One step, which Undo takes back.
    ::key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rowsOf(w.AppList).size(), 5);
    QCOMPARE(s.catalog->PoolCount, 5);
}

void TypeInTest::insertOpensItAndTheNewRowIsInSight()
{
    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    // A pool of 30 records: the new one is appended far below what the list shows at first.
    for (int i = 0; i < 25; ++i) {
        const DialogSeen seen = useDialog(
            // The key comes up while the dialog is open, as a finger lifts.
            w, [&] { QTest::keyPress(w.windowHandle(), Qt::Key_Insert); },
            [&](QDialog *dialog) {
                QTest::keyRelease(dialog->windowHandle(), Qt::Key_Insert);
                typeTo(dialog, QString::fromLatin1(idOf(100 + i)));
                keyTo(dialog, Qt::Key_Tab);
                typeTo(dialog, QStringLiteral("Запись %1").arg(i));
                return Qt::Key_Enter;
            });
        QVERIFY(seen.opened);
        QCOMPARE(seen.warning, QString());
    }
    QCOMPARE(s.catalog->PoolCount, 30);
    QCOMPARE(highlighted(w.AppList), QList<int>{29});
    QVERIFY(w.AppList->viewport()->rect().contains(w.AppList->visualItemRect(w.AppList->item(29))));
    QCOMPARE(QApplication::focusWidget(), w.AppList);
}

void TypeInTest::escapeChangesNothing()
{
    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    const DialogSeen seen = useDialog(
        w, [&] { press(w.Custom); },
        [&](QDialog *dialog) {
            typeTo(dialog, GoodId);
            return Qt::Key_Escape;
        });
    QVERIFY(seen.opened);
    QVERIFY(seen.okEnabled);
    QCOMPARE(s.catalog->PoolCount, 5);
    QCOMPARE(rowsOf(w.AppList).size(), 5);
    QVERIFY(!w.isWindowModified());
}

void TypeInTest::fullPoolSaysSo()
{
    QByteArray apps;
    for (int i = 0; i < 200; ++i)
        apps += ::record(i, "App");
    WindowScene s(apps);
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;

    const DialogSeen seen = useDialog(
        w, [&] { press(w.Custom); }, [](QDialog *) { return Qt::Key_Escape; });

    QVERIFY(!seen.opened);
    QCOMPARE(boxesInWords(s.boxes()),
             QStringLiteral("\"В списке не может быть больше 200 приложений.\" (Zarimbo)"));
    QCOMPARE(s.catalog->PoolCount, 200);
}

QTEST_MAIN(TypeInTest)
#include "tst_typein.moc"
