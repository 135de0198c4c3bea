// What a screen reader learns about the window: the name and role of every control, the
// access keys it announces, and what it says at each stop as the user tabs around.

#include "CatalogFixtures.h"
#include "WindowSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// The interface a screen reader reads for a widget.
QAccessibleInterface *accessible(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// The name a reader gives a control. On Linux Qt reads a combo box by its text, so there
// the name is its description.
QString nameRead(QAccessibleInterface *face)
{
    return face->text(face->role() == QAccessible::ComboBox ? QAccessible::Description
                                                            : QAccessible::Name);
}

// What a reader says as a control takes the focus: its name, then its description when
// that adds something.
QString heardOn(QWidget *widget)
{
    QAccessibleInterface *face = accessible(widget);
    if (!face)
        return QStringLiteral("<no interface>");
    const QString name = face->text(QAccessible::Name);
    const QString description = face->text(QAccessible::Description);
    return description.isEmpty() || description == name ? name
                                                        : name + QStringLiteral(", ") + description;
}

QWidget *controlNamed(const TMainForm &f, const QString &name)
{
    const std::pair<const char *, QWidget *> controls[] = {{"AppList", f.AppList},
                                                           {"CatList", f.CatList},
                                                           {"Apps", f.Apps},
                                                           {"UberSection", f.UberSection},
                                                           {"LootBox", f.LootBox},
                                                           {"Add", f.Add},
                                                           {"Remove", f.Remove},
                                                           {"Up", f.Up},
                                                           {"Down", f.Down},
                                                           {"MakeButton", f.MakeButton},
                                                           {"Delete2Btn", f.Delete2Btn},
                                                           {"Custom", f.Custom},
                                                           {"CardButton", f.CardButton},
                                                           {"LoadList", f.LoadList},
                                                           {"SaveList", f.SaveList},
                                                           {"ClearButton", f.ClearButton}};
    for (const auto &[controlName, widget] : controls)
        if (name == QLatin1String(controlName))
            return widget;
    return nullptr;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void names_data();
    void names();
    void everyControlIsNamed();
    void accessKeysAreAnnounced_data();
    void accessKeysAreAnnounced();
    void tabbingAround();
    void rowsAreReadByTheirNames();
    void theWindowIsAWindow();
    void labelsAreAnnounced();
    void identifierCanBeCopied_data();
    void identifierCanBeCopied();

private:
    std::unique_ptr<WorkingDirectory> m_dir;
};

void TestAccessibility::init()
{
    m_dir = std::make_unique<WorkingDirectory>();
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), record(1, "Games")));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), record(11, "Chess") + record(12, "Mail")));
}

void TestAccessibility::cleanup()
{
    m_dir.reset();
}

void TestAccessibility::names_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");

    QTest::newRow("pool") << "AppList"
                          << "Пул приложений" << QAccessible::List;
    QTest::newRow("groups") << "CatList"
                            << "Группы" << QAccessible::List;
    QTest::newRow("group entries") << "Apps"
                                   << "Приложения группы" << QAccessible::List;
    QTest::newRow("top section") << "UberSection"
                                 << "Имя Надсекции" << QAccessible::EditableText;
    QTest::newRow("registry file") << "LootBox"
                                   << "Файл реестра" << QAccessible::ComboBox;
    QTest::newRow("add") << "Add"
                         << "Добавить в группу" << QAccessible::Button;
    QTest::newRow("remove") << "Remove"
                            << "Удалить из группы" << QAccessible::Button;
    QTest::newRow("up") << "Up"
                        << "Вверх" << QAccessible::Button;
    QTest::newRow("down") << "Down"
                          << "Вниз" << QAccessible::Button;
    QTest::newRow("make") << "MakeButton"
                          << "Собрать" << QAccessible::Button;
    QTest::newRow("delete") << "Delete2Btn"
                            << "Удалить из пула" << QAccessible::Button;
    QTest::newRow("type in") << "Custom"
                             << "Ввести" << QAccessible::Button;
    QTest::newRow("import") << "CardButton"
                            << "Добавить из файла реестра" << QAccessible::Button;
    QTest::newRow("load") << "LoadList"
                          << "Загрузить" << QAccessible::Button;
    QTest::newRow("save") << "SaveList"
                          << "Сохранить пул" << QAccessible::Button;
    QTest::newRow("clear") << "ClearButton"
                           << "Очистить пул" << QAccessible::Button;
}

void TestAccessibility::names()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);

    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));
    QWidget *widget = controlNamed(*w.form, control);
    QVERIFY(widget);

    QCOMPARE(widget->accessibleName(), name);
    QAccessibleInterface *face = accessible(widget);
    QVERIFY(face);
    QCOMPARE(face->role(), role);
    QCOMPARE(nameRead(face), name);

    // A button's name begins with its caption's words, so that a user who reads the
    // caption on screen can name the button to voice control.
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QString firstWord;
        for (const QString &word : button->text().remove(QLatin1Char('&')).split(QLatin1Char(' ')))
            if (firstWord.isEmpty() && word.front().isLetter())
                firstWord = word;
        QVERIFY2(!firstWord.isEmpty() && name.startsWith(firstWord), qPrintable(button->text()));
    }
}

// Any control the user can reach, now or after a change of the window, says what it is.
void TestAccessibility::everyControlIsNamed()
{
    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));

    int reachable = 0;
    const QList<QWidget *> widgets = w->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // The edit field of the registry box hands its focus to the box.
        if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy() ||
            !widget->isVisibleTo(w.form.get()))
            continue;
        ++reachable;
        const QString what = QString::fromLatin1(widget->metaObject()->className()) +
                             QStringLiteral(" at ") + QDebug::toString(widget->geometry());
        QAccessibleInterface *face = accessible(widget);
        QVERIFY2(face, qPrintable(what));
        // A label is read by the text it shows, and its description says what that is.
        if (qobject_cast<QLabel *>(widget)) {
            QCOMPARE(nameRead(face), qobject_cast<QLabel *>(widget)->text());
            QVERIFY2(!face->text(QAccessible::Description).isEmpty(), qPrintable(what));
            continue;
        }
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(what));
        QCOMPARE(nameRead(face), widget->accessibleName());
    }
    // The three lists, the two edit fields, the eleven buttons and the two labels whose
    // text can be selected.
    QCOMPARE(reachable, 18);
}

void TestAccessibility::accessKeysAreAnnounced_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("keys");

    QTest::newRow("add") << "Add"
                         << "Alt+Д";
    QTest::newRow("remove") << "Remove"
                            << "Alt+У";
    QTest::newRow("up") << "Up"
                        << "Alt+В";
    QTest::newRow("down") << "Down"
                          << "Alt+Н";
    QTest::newRow("make has none") << "MakeButton"
                                   << "";
}

// The names leave the captions' access keys alone: a screen reader still announces them.
void TestAccessibility::accessKeysAreAnnounced()
{
    QFETCH(QString, control);
    QFETCH(QString, keys);

    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));
    QAccessibleInterface *face = accessible(controlNamed(*w.form, control));
    QVERIFY(face);
    QAccessibleActionInterface *actions = face->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction())
                 .join(QLatin1Char(' ')),
             keys);
}

// What the user hears at each Tab stop, from the pool round to the pool again.
void TestAccessibility::tabbingAround()
{
    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));

    QStringList heard;
    for (int i = 0; i < 16; ++i) {
        heard << heardOn(QApplication::focusWidget());
        key(*w.form, Qt::Key_Tab);
    }
    heard << heardOn(QApplication::focusWidget());

    const QStringList expected = {QStringLiteral("Пул приложений"),
                                  QStringLiteral("Группы"),
                                  QStringLiteral("Приложения группы"),
                                  QStringLiteral("Добавить в группу"),
                                  QStringLiteral("Удалить из группы"),
                                  QStringLiteral("Имя Надсекции"),
                                  QStringLiteral("Собрать"),
                                  QStringLiteral("Вверх"),
                                  QStringLiteral("Вниз"),
                                  QStringLiteral("Добавить из файла реестра"),
                                  QStringLiteral("Сохранить пул"),
                                  QStringLiteral("Загрузить"),
                                  QStringLiteral("CardRegistry, Файл реестра"),
                                  QStringLiteral("Удалить из пула"),
                                  QStringLiteral("Ввести"),
                                  QStringLiteral("Очистить пул"),
                                  QStringLiteral("Пул приложений")};
    QCOMPARE(heard, expected);
}

// A row is read by the name it shows, in the list's Cyrillic.
void TestAccessibility::rowsAreReadByTheirNames()
{
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"),
                       record(11, "\xD8\xE0\xF5\xEC\xE0\xF2\xFB") + record(12, "Mail")));
    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));

    QAccessibleInterface *list = accessible(w->AppList);
    QVERIFY(list);
    QAccessibleTableInterface *table = list->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 2);
    QAccessibleInterface *first = table->cellAt(0, 0);
    QVERIFY(first);
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Шахматы"));
    QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("Mail"));
}

// A screen reader meets a window, named by its caption, not a filler among others.
void TestAccessibility::theWindowIsAWindow()
{
    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));
    QAccessibleInterface *face = accessible(w.form.get());
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Window);
    QCOMPARE(face->text(QAccessible::Name), w->windowHandle()->title());
    QVERIFY(face->childCount() >= 20);
}

// Tag and Name are read by what they show, and say what that is.
void TestAccessibility::labelsAreAnnounced()
{
    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));

    const auto heard = [](QLabel *label) {
        QAccessibleInterface *face = accessible(label);
        return face ? face->text(QAccessible::Name) + QStringLiteral(", ") +
                          face->text(QAccessible::Description)
                    : QStringLiteral("<no interface>");
    };
    QCOMPARE(heard(w->Tag), QStringLiteral("???, Идентификатор"));
    QCOMPARE(heard(w->Name), QStringLiteral("???, Название"));

    clickRow(w->AppList, 1);

    QCOMPARE(heard(w->Tag), QString::fromLatin1(idOf(12)) + QStringLiteral(", Идентификатор"));
    QCOMPARE(heard(w->Name), QStringLiteral("Mail, Название"));
}

void TestAccessibility::identifierCanBeCopied_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("selected with the keyboard") << false;
    QTest::newRow("selected with the mouse") << true;
}

// The identifier in Tag can be selected and copied: typed over by hand it would be wrong
// sooner or later.
void TestAccessibility::identifierCanBeCopied()
{
    QFETCH(bool, byMouse);

    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));
    clickRow(w->AppList, 0);
    const QString id = QString::fromLatin1(idOf(11));
    QCOMPARE(w->Tag->text(), id);
    QApplication::clipboard()->setText(QStringLiteral("before"));

    // The label centres the identifier: the drag runs from its left edge to its right.
    const QRect shown(QPoint(0, 0), w->Tag->size());
    if (byMouse) {
        QTest::mousePress(w->Tag, Qt::LeftButton, Qt::NoModifier, {shown.left() + 1, 8});
        QTest::mouseMove(w->Tag, shown.center());
        QTest::mouseMove(w->Tag, {shown.right() - 1, 8});
        QTest::mouseRelease(w->Tag, Qt::LeftButton, Qt::NoModifier, {shown.right() - 1, 8});
    } else {
        QTest::mouseClick(w->Tag, Qt::LeftButton, Qt::NoModifier, shown.center());
        key(*w.form, Qt::Key_A, Qt::ControlModifier);
    }
    QCOMPARE(w->Tag->selectedText(), id);
    key(*w.form, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), id);
    // Selecting it leaves the choice as it was.
    QCOMPARE(w.catalog->SelApp, 0);
    QCOMPARE(w->Tag->text(), id);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
