// The toolkit speaks Russian, as the window does: the context menu of the two edit boxes
// reads in Russian, while the message boxes keep their texts, captions and "OK" button.

#include "Messages.h"
#include "SampleCatalog.h"
#include "WindowSupport.h"

#include "ui/Translation.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Opens a field's context menu as a right click does; nullptr if none opens.
QMenu *openContextMenu(QLineEdit *edit)
{
    const QPoint spot = edit->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, spot, edit->mapToGlobal(spot));
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(edit, &event);
    QMenu *menu = nullptr;
    for (int i = 0; i < 500 && !menu; ++i) {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            QTest::qWait(10);
    }
    return menu;
}

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void contextMenusAreRussian_data();
    void contextMenusAreRussian();
    void boxesKeepTheirTexts();

private:
    std::optional<WorkingDirectory> m_dir;
};

void LanguageTest::initTestCase()
{
    LoadToolkitTranslation();
}

void LanguageTest::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void LanguageTest::cleanup()
{
    m_dir.reset();
}

void LanguageTest::contextMenusAreRussian_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("the top section box") << QStringLiteral("UberSection");
    QTest::newRow("the registry box") << QStringLiteral("LootBox");
}

void LanguageTest::contextMenusAreRussian()
{
    QFETCH(QString, field);

    QVERIFY(writeBytes(m_dir->file(QStringLiteral("KGroups.txt")), SampleGroups));
    QVERIFY(writeBytes(m_dir->file(QStringLiteral("KApps.txt")), SampleApps));
    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));
    const BoxCloser &closer = w.closer;
    QLineEdit *edit = field == QLatin1String("LootBox") ? w->LootBox->lineEdit() : w->UberSection;
    QTest::mouseClick(edit, Qt::LeftButton);
    key(*w.form, Qt::Key_End);
    QGuiApplication::clipboard()->setText(QStringLiteral("\r\nабв-1\r\n"));

    QMenu *menu = openContextMenu(edit);
    QVERIFY(menu);
    // Undo, Redo, Cut, Copy, Paste, Delete, Select All: each in Cyrillic letters, and no Latin
    // letter but in the keys after the tab.
    QStringList entries;
    QAction *paste = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);
        entries.append(caption);
        if (action->text().startsWith(QLineEdit::tr("&Paste")))
            paste = action;
    }
    QCOMPARE(entries.size(), 7);
    for (const QString &caption : std::as_const(entries)) {
        QVERIFY2(caption.contains(QRegularExpression(QStringLiteral("^[&А-Яа-яЁё ]+$"))),
                 qPrintable(entries.join(QStringLiteral(", "))));
    }
    // Its Paste entry brings in the first line that is not empty.
    QVERIFY(paste);
    QVERIFY(paste->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY2(edit->text().endsWith(QStringLiteral("абв-1")), qPrintable(edit->text()));
    QVERIFY(!edit->text().contains(QLatin1Char('\n')));
    QCOMPARE(boxesInWords(closer.boxes), QString());
}

void LanguageTest::boxesKeepTheirTexts()
{
    // No group catalog: the error box at start; then Собрать gives the reminder.
    QVERIFY(writeBytes(m_dir->file(QStringLiteral("KApps.txt")), SampleApps));
    Window w;
    QVERIFY(showActive(w.form.get()));
    const BoxCloser &closer = w.closer;
    QTest::mouseClick(w->MakeButton, Qt::LeftButton);

    QCOMPARE(closer.boxes.size(), 2);
    QCOMPARE(closer.boxes[0].text, cannotOpen(QStringLiteral("KGroups.txt"), CauseNoFile));
    QCOMPARE(closer.boxes[0].caption, QStringLiteral("Zarimbo"));
    QCOMPARE(closer.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(closer.boxes[0].buttonTexts, QStringList{QStringLiteral("OK")});
    QCOMPARE(closer.boxes[1].text, Reminder);
    QCOMPARE(closer.boxes[1].caption, QStringLiteral("Zarimbo"));
    QCOMPARE(closer.boxes[1].icon, QMessageBox::NoIcon);
    QCOMPARE(closer.boxes[1].buttonTexts, QStringList{QStringLiteral("OK")});
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
