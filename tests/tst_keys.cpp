// The keys, double-clicks and context menus beside the buttons, and what the window shows of
// the chosen group at start: driven through the real window as a user presses them.

#include "WindowScene.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include "ui/Controls.h"

namespace {

// Looks a button up by its object name anywhere under the form; findChild returns nullptr when no
// child has that name, and the callers check for that with QVERIFY.
QPushButton *buttonNamed(TMainForm &form, const QString &name)
{
    return form.findChild<QPushButton *>(name);
}

// The same search for any widget, so one data column can name lists, line edits and buttons alike;
// it gives nullptr for a name that matches nothing.
QWidget *controlNamed(TMainForm &form, const QString &name)
{
    return form.findChild<QWidget *>(name);
}

// Every button of the window, by name, with a spy on its clicks.
struct ClickSpies
{
    // Only named buttons get a spy, since clicked() reports by name. A spy counts only clicks
    // after it exists, so tests build this after their setup clicks, which then go uncounted.
    explicit ClickSpies(TMainForm &form)
    {
        for (QPushButton *button : form.findChildren<QPushButton *>())
            if (!button->objectName().isEmpty())
                spies.emplace_back(button->objectName(),
                                   std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    }
    // "Add×1, Remove×2": the buttons clicked and how often.
    QString clicked() const
    {
        // Names come in the order findChildren gave them, so a string with several names depends
        // on that order; the expected strings hold one name or none.
        QStringList seen;
        for (const auto &[name, spy] : spies)
            if (spy->count() > 0)
                seen << QStringLiteral("%1×%2").arg(name).arg(spy->count());
        // Nothing clicked gives an empty string, which is what the rows with "" as their expected
        // clicks compare against.
        return seen.join(QStringLiteral(", "));
    }
    // Held through unique_ptr because a QSignalSpy is a QObject and cannot be copied or moved when
    // the vector grows.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
};

// A key held down in the focused control: pressed, repeated by the keyboard (marked as
// repeats, as Qt marks them), let go. Each press is offered to the shortcuts first.
// Unmarked, the repeats come as X11 sends them when Qt does not recognise them: a release
// and a press at the same moment.
void holdKey(TMainForm &form, Qt::Key k, Qt::KeyboardModifiers modifiers, int repeats, bool marked)
{
    // The events go to the window, not to a widget, so Qt routes them to the focused control as it
    // does a real keystroke.
    QWindow *window = form.windowHandle();
    // Timestamps in milliseconds. Marked: every event is 300 later than the last (press 1300,
    // release 1600, press 1900…). Unmarked: only releases advance (press 1000, release 1300, press
    // 1300, release 1600, press 1600…), so each repeat's release and press share a time.
    ulong time = 1000;
    const auto send = [&](QEvent::Type type, bool repeat) {
        if (marked || type == QEvent::KeyRelease)
            time += 300;
        // A shortcut gets the press first; when it takes it, the plain key event is not sent on,
        // as for a real key.
        if (type == QEvent::KeyPress &&
            qt_sendShortcutOverrideEvent(window, time, k, modifiers, QString(), repeat))
            return;
        // The repeat flag is only ever true for the repeats inside the loop, and only when marked.
        QKeyEvent event(type, k, modifiers, QString(), repeat);
        event.setTimestamp(time);
        // Made spontaneous so the window treats it as coming from the system, not from the
        // application.
        QSpontaneKeyEvent::setSpontaneous(&event);
        // Delivered synchronously: any dialog or handler it starts runs before the next event is
        // sent.
        qApp->notify(window, &event);
    };
    // The first press is never marked as a repeat.
    send(QEvent::KeyPress, false);
    // With repeats = 8 this sends 9 presses and 9 releases in all; the one real action must come
    // from the first press alone.
    for (int i = 0; i < repeats; ++i) {
        send(QEvent::KeyRelease, marked);
        send(QEvent::KeyPress, marked);
    }
    // The last release is never marked as a repeat: the key is let go.
    send(QEvent::KeyRelease, false);
}

// A double-click on a list's row, as the platform sends it: press, release, press (which Qt
// makes a double-click), release, all at the window.
void doubleClickRow(QListWidget *list, int row)
{
    // The row's centre in viewport coordinates; it is mapped into the window's coordinates because
    // the clicks go to the QWindow.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseDClick(list->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       list->viewport()->mapTo(list->window(), at));
}

// Opens the context menu of a list over one of its rows, as a right click does, and gives
// the menu that pops up.
QMenu *contextMenuOn(QListWidget *list, int row)
{
    // The press and release first make the right click choose the row, which contextMenus checks.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The context-menu event is sent by hand after the mouse events, at the same point, with its
    // global position for placing the popup.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(list->viewport(), &event);
    // Waits up to 5 s for a popup to become active. On timeout the result is nullptr, which every
    // caller checks before use.
    QMenu *menu = nullptr;
    (void)QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 5000);
    return menu;
}

// The captions of a menu's entries, "—" for a separator, "(off)" after one disabled.
QStringList entriesOf(const QMenu *menu)
{
    // Action text keeps the tab and the shortcut, so an entry reads e.g. "Вверх\tAlt+Up (off)"
    // when Up is disabled.
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries << (action->isSeparator()
                        ? QStringLiteral("—")
                        : action->text() +
                              (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return entries;
}

} // namespace

// Each slot builds its own WindowScene and window, so no state carries from one test or data row
// to the next.
class KeysTest : public QObject
{
    Q_OBJECT

private slots:
    void startShowsTheHighlightedGroupsEntries();
    void removeAtStartRemovesTheEntryShown();
    void keysPressTheirButton_data();
    void keysPressTheirButton();
    void keysInTextFieldsStayThere_data();
    void keysInTextFieldsStayThere();
    void enterAndDeleteEditAsTheButtonsDo();
    void altArrowsMoveTheChosenEntry();
    void doubleClickAddsOnce();
    void heldKeyActsOnce_data();
    void heldKeyActsOnce();
    void contextMenus_data();
    void contextMenus();
    void contextMenuCommandActs();
    void tooltipsNameTheKeys_data();
    void tooltipsNameTheKeys();
};

// The first group is built holding apps 2, 0 and 4 in that order, and the list must show them in
// that order, not sorted.
void KeysTest::startShowsTheHighlightedGroupsEntries()
{
    WindowScene s(SampleApps, SampleGroups, treeWithFirstGroup({2, 0, 4}));
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;

    QCOMPARE(highlighted(w.CatList), QList<int>{0});
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[2], AppNames[0], AppNames[4]}));
    // The first entry is the one the buttons act on, and shows so; the labels wait for a
    // choice.
    QCOMPARE(highlighted(w.Apps), QList<int>{0});
    QCOMPARE(shown(w), (QStringList{QStringLiteral("???"), QStringLiteral("???")}));
    // Just loading must not mark the window as modified.
    QVERIFY(!w.isWindowModified());
}

// Remove right after start acts on the first entry, highlighted at start: of 2, 0 it takes 2,
// leaving 0, and the group's count drops from 2 to 1.
void KeysTest::removeAtStartRemovesTheEntryShown()
{
    WindowScene s(SampleApps, SampleGroups, treeWithFirstGroup({2, 0}));
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    const QStringList before = rowsOf(w.Apps);
    QCOMPARE(before, (QStringList{AppNames[2], AppNames[0]}));

    press(w.Remove);

    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[0]});
    // The catalog's count follows the list, not only the widget.
    QCOMPARE(s.catalog->GrpTable[0].AppCount, 1);
    // Taking the highlight away (Ctrl+click) leaves nothing for Remove to act on.
    clickRow(w.Apps, 0, Qt::ControlModifier);
    // Ctrl+click on the only highlighted row takes the highlight away, leaving no row highlighted.
    QCOMPARE(highlighted(w.Apps), QList<int>());
    // With nothing highlighted, Remove changes neither the list nor the count.
    press(w.Remove);
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[0]});
    QCOMPARE(s.catalog->GrpTable[0].AppCount, 1);
}

// Each row names the control to focus, a key and modifiers (as ints, which the data table takes),
// and the ClickSpies string expected.
void KeysTest::keysPressTheirButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("clicked");

    // Held as an int so that every row's modifiers column has the same type.
    const int none = Qt::NoModifier;
    // Return and keypad Enter both count as Enter in the pool.
    QTest::newRow("Enter in the pool") << "AppList" << int(Qt::Key_Return) << none << "Add×1";
    QTest::newRow("keypad Enter in the pool")
        << "AppList" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "Add×1";
    QTest::newRow("Delete in the pool")
        << "AppList" << int(Qt::Key_Delete) << none << "Delete2Btn×1";
    QTest::newRow("Delete in the group's list")
        << "Apps" << int(Qt::Key_Delete) << none << "Remove×1";
    QTest::newRow("Alt+Up in the group's list")
        << "Apps" << int(Qt::Key_Up) << int(Qt::AltModifier) << "Up×1";
    QTest::newRow("Alt+Down in the group's list")
        << "Apps" << int(Qt::Key_Down) << int(Qt::AltModifier) << "Down×1";
    QTest::newRow("Enter in the registry box")
        << "LootBox" << int(Qt::Key_Return) << none << "CardButton×1";
    QTest::newRow("Ctrl+S in the pool")
        << "AppList" << int(Qt::Key_S) << int(Qt::ControlModifier) << "SaveList×1";
    QTest::newRow("Ctrl+S in the top section's field")
        << "UberSection" << int(Qt::Key_S) << int(Qt::ControlModifier) << "SaveList×1";
    QTest::newRow("Ctrl+B on a button")
        << "Add" << int(Qt::Key_B) << int(Qt::ControlModifier) << "MakeButton×1";
    QTest::newRow("F5 in the groups") << "CatList" << int(Qt::Key_F5) << none << "LoadList×1";
    QTest::newRow("Insert in the pool") << "AppList" << int(Qt::Key_Insert) << none << "Custom×1";
    // Delete in the group list is no pool delete, nor Enter there an Add.
    QTest::newRow("Enter in the groups") << "CatList" << int(Qt::Key_Return) << none << "";
    QTest::newRow("Delete in the groups") << "CatList" << int(Qt::Key_Delete) << none << "";
    // Without Alt the arrow only moves within the list and clicks nothing.
    QTest::newRow("Up alone in the group's list") << "Apps" << int(Qt::Key_Up) << none << "";
}

// Setup gives group 1 three entries, chooses the second and pool row 2, so every button has
// something to act on.
void KeysTest::keysPressTheirButton()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, clicked);

    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    s.fillGroup(1, {0, 3, 4});
    clickRow(w.Apps, 1);
    clickRow(w.AppList, 2);
    QWidget *target = controlNamed(w, focus);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    // Polled because focus may settle late, or on a child of the target such as the line edit
    // inside a combo box.
    QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
    // The type-in dialog, when it comes, is closed unseen: Esc.
    QTimer closeDialog;
    // Every 20 ms any modal widget that is not a message box gets Escape. The timer fires inside
    // the dialog's own event loop, which would otherwise block the key below.
    connect(&closeDialog, &QTimer::timeout, &closeDialog, [] {
        if (QWidget *modal = QApplication::activeModalWidget();
            modal && !qobject_cast<QMessageBox *>(modal))
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    closeDialog.start(20);
    // Spies made after the setup clicks, so only the key's clicks count.
    const ClickSpies spies(w);

    ::key(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(spies.clicked(), clicked);
}

// Each row focuses a text field, presses a key there and gives the text expected after it.
void KeysTest::keysInTextFieldsStayThere_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after"); // the field's text after the key, the cursor at its end

    // The top section field's text at start; Delete at its start removes the first character,
    // giving top.mid(1).
    const QString top = QStringLiteral("2a58c0d6-05c6-45aa-8938-63059d41a4e9");
    QTest::newRow("Delete in the top section's field, at its start")
        << "UberSection" << int(Qt::Key_Delete) << int(Qt::NoModifier) << top.mid(1);
    QTest::newRow("Enter in the top section's field")
        << "UberSection" << int(Qt::Key_Return) << int(Qt::NoModifier) << top;
    QTest::newRow("Insert in the top section's field")
        << "UberSection" << int(Qt::Key_Insert) << int(Qt::NoModifier) << top;
    // Here too Delete at the start removes only the first character of the box's text.
    QTest::newRow("Delete in the registry box, at its start")
        << "LootBox" << int(Qt::Key_Delete) << int(Qt::NoModifier) << QStringLiteral("ardRegistry");
}

void KeysTest::keysInTextFieldsStayThere()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, after);

    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    s.fillGroup(1, {0, 3});
    clickRow(w.Apps, 1);
    clickRow(w.AppList, 2);
    // LootBox is a combo box, whose line edit is what takes the keys.
    QLineEdit *edit = field == QLatin1String("LootBox") ? w.LootBox->lineEdit() : w.UberSection;
    // Clicking puts the focus in the field; Home then moves the cursor to the start, where Delete
    // removes the first character.
    QTest::mouseClick(edit, Qt::LeftButton);
    ::key(w, Qt::Key_Home);
    const ClickSpies spies(w);
    // Both lists are saved before the key so that any change to them shows.
    const QStringList entries = rowsOf(w.Apps), pool = rowsOf(w.AppList);

    ::key(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(spies.clicked(), QString());
    QCOMPARE(edit->text(), after);
    QCOMPARE(rowsOf(w.Apps), entries);
    QCOMPARE(rowsOf(w.AppList), pool);
    // No message box may come up.
    QCOMPARE(boxesInWords(s.boxes()), QString());
}

// Group 2 is chosen and pool row 3 is highlighted, so Enter adds AppNames[3] to an empty group.
void KeysTest::enterAndDeleteEditAsTheButtonsDo()
{
    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    clickRow(w.CatList, 2);
    clickRow(w.AppList, 3);

    ::key(w, Qt::Key_Return);
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[3]});
    // The new entry is the chosen one, as after Add; the focus stays in the pool.
    QCOMPARE(highlighted(w.Apps), QList<int>{0});
    QCOMPARE(QApplication::focusWidget(), w.AppList);

    ::key(w, Qt::Key_Delete);
    // Delete in the pool removes pool row 3; the highlight stays at index 3, which now holds
    // AppNames[4].
    QCOMPARE(rowsOf(w.AppList), (QStringList{AppNames[0], AppNames[1], AppNames[2], AppNames[4]}));
    QCOMPARE(highlighted(w.AppList), QList<int>{3});
    // The group keeps its copy.
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[3]});

    // Choosing the entry moves the focus into the group's list, so Delete there removes the entry
    // and leaves the pool's 4 rows.
    clickRow(w.Apps, 0);
    ::key(w, Qt::Key_Delete);
    QCOMPARE(rowsOf(w.Apps), QStringList());
    QCOMPARE(rowsOf(w.AppList).size(), 4);
    QCOMPARE(boxesInWords(s.boxes()), QString());
}

// The group holds 0, 1, 2 and the last is chosen; two Alt+Ups bring it to the top, the third is a
// no-op.
void KeysTest::altArrowsMoveTheChosenEntry()
{
    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    s.fillGroup(0, {0, 1, 2});
    clickRow(w.Apps, 2);

    ::key(w, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[0], AppNames[2], AppNames[1]}));
    ::key(w, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[2], AppNames[0], AppNames[1]}));
    // At the top it stays, still chosen, with the focus where it was.
    ::key(w, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[2], AppNames[0], AppNames[1]}));
    QCOMPARE(highlighted(w.Apps), QList<int>{0});
    QCOMPARE(QApplication::focusWidget(), w.Apps);
    ::key(w, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[0], AppNames[2], AppNames[1]}));
    QCOMPARE(highlighted(w.Apps), QList<int>{1});
    QCOMPARE(shown(w), (QStringList{AppIds[2], AppNames[2]}));
}

// The double-click on pool row 3 must click Add once, not twice, and leave the pool's 5 rows as
// they were.
void KeysTest::doubleClickAddsOnce()
{
    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    clickRow(w.CatList, 1);
    const ClickSpies spies(w);

    doubleClickRow(w.AppList, 3);

    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[3]});
    QCOMPARE(s.catalog->GrpTable[1].AppCount, 1);
    QCOMPARE(highlighted(w.AppList), QList<int>{3});
    QCOMPARE(rowsOf(w.AppList).size(), 5);
    QCOMPARE(spies.clicked(), QStringLiteral("Add×1"));
    // A double-click in the group's own lists adds nothing.
    doubleClickRow(w.Apps, 0);
    doubleClickRow(w.CatList, 1);
    QCOMPARE(s.catalog->GrpTable[1].AppCount, 1);
    QCOMPARE(spies.clicked(), QStringLiteral("Add×1"));
    QCOMPARE(boxesInWords(s.boxes()), QString());
}

// Each case runs twice, with marked and with unmarked repeats: ten rows in all, the unmarked ones
// with a suffix on their names.
void KeysTest::heldKeyActsOnce_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("clicked");

    // addRow formats the row's name, so the marked rows get the bare name.
    for (const bool marked : {true, false}) {
        const char *how = marked ? "" : ", repeats unmarked";
        QTest::addRow("Enter held in the pool%s", how)
            << "AppList" << int(Qt::Key_Return) << int(Qt::NoModifier) << marked << "Add×1";
        QTest::addRow("Delete held in the pool%s", how)
            << "AppList" << int(Qt::Key_Delete) << int(Qt::NoModifier) << marked << "Delete2Btn×1";
        QTest::addRow("Enter held in the registry box%s", how)
            << "LootBox" << int(Qt::Key_Return) << int(Qt::NoModifier) << marked << "CardButton×1";
        QTest::addRow("Alt+Down held in the group's list%s", how)
            << "Apps" << int(Qt::Key_Down) << int(Qt::AltModifier) << marked << "Down×1";
        QTest::addRow("Ctrl+S held%s", how)
            << "Apps" << int(Qt::Key_S) << int(Qt::ControlModifier) << marked << "SaveList×1";
    }
}

void KeysTest::heldKeyActsOnce()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, marked);
    QFETCH(QString, clicked);

    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    s.fillGroup(0, {0, 1, 2});
    clickRow(w.Apps, 0);
    clickRow(w.AppList, 1);
    // No null check here: every focus name in the data names an existing control.
    controlNamed(w, focus)->setFocus(Qt::TabFocusReason);
    const ClickSpies spies(w);
    // A registry for the import, which adds one application.
    QVERIFY(writeBytes(s.dir.file(QStringLiteral("CardRegistry")),
                       "[7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d]\r\nName = Held\r\n"));

    // The order before the key, for checking how far Alt+Down moved the entry.
    const QStringList entries = rowsOf(w.Apps);

    // Eight repeats: nine presses, yet the expected clicks allow only one action.
    holdKey(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers), 8, marked);

    QCOMPARE(spies.clicked(), clicked);
    QCOMPARE(boxesInWords(s.boxes()), QString());
    // The repeats did nothing else: Alt+Down moved its entry one row, no further.
    if (key == Qt::Key_Down)
        QCOMPARE(rowsOf(w.Apps), (QStringList{entries[1], entries[0], entries[2]}));
}

// The expected entries after the Undo and Redo header that contextMenus puts in front; "(off)"
// marks disabled entries, as entriesOf writes them.
void KeysTest::contextMenus_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("pool") << "AppList" << 1
                          << QStringList{QStringLiteral("Добавить в группу\tEnter"),
                                         QStringLiteral("Удалить из пула\tDel"),
                                         QStringLiteral("Ввести\tIns"),
                                         QStringLiteral("—"),
                                         QStringLiteral("Сохранить пул\tCtrl+S"),
                                         QStringLiteral("Загрузить\tF5"),
                                         QStringLiteral("Очистить пул")};
    QTest::newRow("groups") << "CatList" << 2
                            << QStringList{QStringLiteral("Добавить в группу"),
                                           QStringLiteral("Собрать\tCtrl+B")};
    // On the first entry Up is disabled, and on the last Down is.
    QTest::newRow("the group's first entry")
        << "Apps" << 0
        << QStringList{QStringLiteral("Удалить из группы\tDel"),
                       QStringLiteral("Вверх\tAlt+Up (off)"), QStringLiteral("Вниз\tAlt+Down"),
                       QStringLiteral("—"), QStringLiteral("Собрать\tCtrl+B")};
    QTest::newRow("the group's last entry")
        << "Apps" << 2
        << QStringList{QStringLiteral("Удалить из группы\tDel"), QStringLiteral("Вверх\tAlt+Up"),
                       QStringLiteral("Вниз\tAlt+Down (off)"), QStringLiteral("—"),
                       QStringLiteral("Собрать\tCtrl+B")};
}

// The group filled here leaves a step to undo; the expected caption names it, and Redo is disabled
// with nothing undone.
void KeysTest::contextMenus()
{
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QStringList, entries);

    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    s.fillGroup(2, {0, 1, 2});
    auto *target = w.findChild<QListWidget *>(list);
    QVERIFY(target);

    QMenu *menu = contextMenuOn(target, row);
    QVERIFY(menu);
    // The right click chose the row the menu is about.
    QCOMPARE(highlighted(target), QList<int>{row});
    // Undo and Redo lead, named after their steps.
    const QStringList undoRedo{QStringLiteral("Отменить добавление «Почта» в «Связь»"),
                               QStringLiteral("Повторить (off)"), QStringLiteral("—")};
    QCOMPARE(entriesOf(menu), undoRedo + entries);
    // Escape closes the menu without acting; the wait confirms no popup stays open.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(boxesInWords(s.boxes()), QString());
}

// Each section opens a fresh menu, acts through one entry, then closes it.
void KeysTest::contextMenuCommandActs()
{
    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    TMainForm &w = *s.form;
    s.fillGroup(2, {0, 1, 2});

    // Up on the last entry, from its menu.
    QMenu *menu = contextMenuOn(w.Apps, 2);
    QVERIFY(menu);
    // Found by the caption's start, since the text also carries the shortcut after a tab; the last
    // match wins.
    QAction *up = nullptr;
    for (QAction *action : menu->actions())
        if (action->text().startsWith(QStringLiteral("Вверх")))
            up = action;
    QVERIFY(up);
    up->trigger();
    // Up on the last of 0, 1, 2 swaps it with the middle one, and the moved entry stays chosen, at
    // index 1.
    QCOMPARE(rowsOf(w.Apps), (QStringList{AppNames[0], AppNames[2], AppNames[1]}));
    QCOMPARE(highlighted(w.Apps), QList<int>{1});
    // Triggering an action from code leaves the popup open, so it is closed by hand.
    menu->close();

    // Add, from the menu of a group row: to that group.
    clickRow(w.AppList, 4);
    // The right click on group row 0 also chooses that group, so the Add below goes to it and the
    // list shows its entries.
    menu = contextMenuOn(w.CatList, 0);
    QVERIFY(menu);
    // Captures menu by reference, so it looks through whichever menu is open at the time of the
    // call; a nullptr cast gives both returns one type.
    const auto entry = [&menu](const QString &caption) {
        for (QAction *action : menu->actions())
            if (action->text().startsWith(caption))
                return action;
        return static_cast<QAction *>(nullptr);
    };
    QVERIFY(entry(QStringLiteral("Добавить в группу")));
    entry(QStringLiteral("Добавить в группу"))->trigger();
    QCOMPARE(rowsOf(w.Apps), QStringList{AppNames[4]});
    QCOMPARE(s.catalog->GrpTable[0].AppCount, 1);
    menu->close();

    // Undo, from the menu of the entries: the Add is taken back.
    menu = contextMenuOn(w.Apps, 0);
    QVERIFY(menu);
    // The Undo caption names the Add just made; the full caption is checked first, then the entry
    // is triggered by its prefix.
    QVERIFY(entry(QStringLiteral("Отменить добавление «Карты» в «Офис»")));
    entry(QStringLiteral("Отменить"))->trigger();
    QCOMPARE(rowsOf(w.Apps), QStringList());
    // Undo restores the catalog too: the count goes back to 0.
    QCOMPARE(s.catalog->GrpTable[0].AppCount, 0);
    menu->close();
    QCOMPARE(boxesInWords(s.boxes()), QString());
}

// Each tip gives the button's Alt mnemonic and, where there is one, the key that presses it in the
// list it acts on.
void KeysTest::tooltipsNameTheKeys_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");

    QTest::newRow("Add") << "Add"
                         << QStringLiteral("Добавить в группу (Alt+Д; в пуле — Enter или "
                                           "двойной щелчок)");
    QTest::newRow("Remove") << "Remove"
                            << QStringLiteral("Удалить из группы (Alt+У; в списке группы — Del)");
    QTest::newRow("Up") << "Up" << QStringLiteral("Вверх (Alt+В; в списке группы — Alt+Up)");
    QTest::newRow("Down") << "Down" << QStringLiteral("Вниз (Alt+Н; в списке группы — Alt+Down)");
    QTest::newRow("Delete2Btn") << "Delete2Btn" << QStringLiteral("Удалить из пула (В пуле — Del)");
    QTest::newRow("SaveList") << "SaveList" << QStringLiteral("Сохранить пул (Ctrl+S)");
    QTest::newRow("MakeButton") << "MakeButton" << QStringLiteral("Собрать (Ctrl+B)");
    QTest::newRow("LoadList") << "LoadList" << QStringLiteral("Загрузить (F5)");
    QTest::newRow("Custom") << "Custom" << QStringLiteral("Ввести (Ins)");
    QTest::newRow("CardButton") << "CardButton"
                                << QStringLiteral("Добавить из файла реестра (Enter в поле имени "
                                                  "файла)");
}

void KeysTest::tooltipsNameTheKeys()
{
    QFETCH(QString, button);
    QFETCH(QString, tip);

    WindowScene s;
    QVERIFY2(s.start(), qPrintable(s.problem));
    QPushButton *target = buttonNamed(*s.form, button);
    QVERIFY(target);

    const QPoint at = target->rect().center();
    // A tooltip event as hovering sends it, at the button's centre.
    QHelpEvent event(QEvent::ToolTip, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);

    // Polled because the tooltip appears after the event, not at once.
    QTRY_COMPARE(QToolTip::text(), tip);
    // A screen reader still reads the button by its name alone.
    QCOMPARE(target->toolTip(), QString());
}

// QTEST_MAIN builds a full QApplication, which the widgets and popups need.
QTEST_MAIN(KeysTest)
#include "tst_keys.moc"
