// The main window as the user meets it: every control in its place with its text, the tab
// order, the access keys, the keys that press buttons, and how names are shown.

#include "CatalogFixtures.h"
#include "Messages.h"
#include "WindowSupport.h"
#include "ui/ShownText.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The window's controls, each found by the name it carries, as a screen reader or a form
// built by uic would find it.
QList<std::pair<QString, QWidget *>> controlsOf(const TMainForm &f)
{
    QList<std::pair<QString, QWidget *>> controls;
    for (QWidget *widget : f.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!widget->objectName().isEmpty())
            controls.append({widget->objectName(), widget});
    return controls;
}

QWidget *control(const TMainForm &f, const QString &name)
{
    return f.findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

QPushButton *button(const TMainForm &f, const QString &name)
{
    return qobject_cast<QPushButton *>(control(f, name));
}

QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("none");
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// What a control shows: a caption, a label's or an edit field's text, or a list's rows.
QString textOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *pushButton = qobject_cast<const QPushButton *>(widget))
        return pushButton->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (const auto *list = qobject_cast<const QListWidget *>(widget))
        return rowsOf(list).join(QLatin1Char('\n'));
    return QStringLiteral("<unknown kind>");
}

// Everything a press of a button could change: the lists, the labels and the working
// directory, file by file.
QStringList snapshot(const TMainForm &f)
{
    QStringList state{QStringLiteral("AppList: ") + rowsOf(f.AppList).join(QLatin1Char('|')),
                      QStringLiteral("CatList: ") + rowsOf(f.CatList).join(QLatin1Char('|')),
                      QStringLiteral("Apps: ") + rowsOf(f.Apps).join(QLatin1Char('|')),
                      QStringLiteral("Tag: ") + f.Tag->text(),
                      QStringLiteral("Name: ") + f.Name->text()};
    state << directoryListing();
    return state;
}

// Both catalogs present and empty: the window starts with empty lists and no message.
void writeEmptyCatalogs()
{
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), ""));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), ""));
}

// Two groups, three applications in the pool (with LF line ends, so that a save shows),
// and a registry with one application.
void writeSampleFiles()
{
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), record(1, "Games") + record(2, "Office")));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"),
                       idOf(11) + ";Chess\n" + idOf(12) + ";Mail\n" + idOf(13) + ";Notes\n"));
    QVERIFY(writeBytes(QStringLiteral("CardRegistry"), section(21, "Radio")));
}

// The contrast ratio of two colours as the web's accessibility guidelines count it: 1 to 21.
double contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels wide the focus mark is outside one side of a control: the longest run of
// pixels, going outwards from the middle of that side, that focus changed to a colour of at
// least 3:1 against what stood there before.
int focusMarkWidth(const QImage &before, const QImage &after, const QRect &control, int side)
{
    const QPoint middle = control.center();
    int run = 0, longest = 0;
    for (int step = 1; step <= 6; ++step) {
        QPoint at;
        switch (side) {
        case 0:
            at = {middle.x(), control.top() - step};
            break;
        case 1:
            at = {control.right() + step, middle.y()};
            break;
        case 2:
            at = {middle.x(), control.bottom() + step};
            break;
        default:
            at = {control.left() - step, middle.y()};
        }
        if (!before.rect().contains(at))
            break;
        const QRgb was = before.pixel(at), is = after.pixel(at);
        run = contrast(was, is) >= 3.0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

    // Every test works in a fresh directory; its window closes and remembers every box shown.
    std::optional<WorkingDirectory> m_dir;
    std::unique_ptr<Window> m_window;

    // The window on the catalog files the test has written.
    Window &openWindow()
    {
        m_window = std::make_unique<Window>();
        return *m_window;
    }

private slots:
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        m_window.reset();
        m_dir.reset();
    }

    void controls_data();
    void controls();
    void window();
    void controlsDoNotOverlap();
    void labels();
    void lootBox();
    void listRowsAre13PixelsHigh();
    void longRowsAreCutAtTheListEdge();
    void tabOrder_data();
    void tabOrder();
    void accessKeys_data();
    void accessKeys();
    void accessKeysInAnyLayout_data();
    void accessKeysInAnyLayout();
    void focusIsPlain_data();
    void focusIsPlain();
    void scrollBarThumbStandsOut();
    void highlightedRowIsReadable_data();
    void highlightedRowIsReadable();
    void rowShowsItsWholeNameAsTooltip_data();
    void rowShowsItsWholeNameAsTooltip();
    void keysOnFocusedButton_data();
    void keysOnFocusedButton();
    void inertButtons_data();
    void inertButtons();
    void shownNames_data();
    void shownNames();
};

void TestLayout::controls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("pointSize");

    const auto row = [](const char *name, const char *kind, QRect geometry, const QString &text,
                        bool enabled, int pointSize) {
        QTest::newRow(name) << QString::fromLatin1(kind) << geometry << text << enabled
                            << pointSize;
    };
    row("InfoLabel1", "QLabel", {8, 8, 22, 20}, QStringLiteral("Ид"), true, 12);
    row("Tag", "QLabel", {40, 8, 337, 20}, QStringLiteral("???"), true, 12);
    row("Name", "QLabel", {160, 32, 217, 25}, QStringLiteral("???"), true, 12);
    row("InfoLabel3", "QLabel", {160, 416, 119, 20}, QStringLiteral("Имя Надсекции"), true, 12);
    row("AppList", "QListWidget", {8, 32, 145, 409}, QString(), true, 8);
    row("CatList", "QListWidget", {384, 8, 145, 113}, QString(), true, 8);
    row("Apps", "QListWidget", {384, 128, 145, 281}, QString(), true, 8);
    row("Add", "QPushButton", {272, 160, 105, 25}, QStringLiteral("&Добавить --->"), true, 8);
    row("Remove", "QPushButton", {272, 96, 107, 25}, QStringLiteral("&Удалить ><"), true, 8);
    row("UberSection", "QLineEdit", {288, 416, 241, 21}, QLatin1String(DefaultTopId), true, 8);
    row("MakeButton", "QPushButton", {8, 448, 521, 25}, QStringLiteral("Собрать"), true, 8);
    row("Up", "QPushButton", {272, 64, 107, 25}, QStringLiteral("В&верх /\\"), true, 8);
    row("Down", "QPushButton", {272, 128, 107, 25}, QStringLiteral("В&низ \\/"), true, 8);
    row("CardButton", "QPushButton", {160, 128, 105, 25}, QStringLiteral("< Добавить из ..."), true,
        8);
    row("SaveList", "QPushButton", {160, 224, 105, 25}, QStringLiteral("< Сохранить"), true, 8);
    row("LoadList", "QPushButton", {160, 192, 105, 25}, QStringLiteral("< Загрузить"), true, 8);
    row("LootBox", "QComboBox", {160, 160, 105, 21}, QStringLiteral("CardRegistry"), true, 8);
    row("Delete2Btn", "QPushButton", {160, 64, 105, 25}, QStringLiteral("< Удалить"), true, 8);
    row("Custom", "QPushButton", {160, 96, 105, 25}, QStringLiteral("< Ввести"), true, 8);
    row("ClearButton", "QPushButton", {160, 256, 105, 25}, QStringLiteral("< Очистить"), true, 8);
}

void TestLayout::controls()
{
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(int, pointSize);

    writeEmptyCatalogs();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QWidget *widget = control(*w.form, name);
    QVERIFY(widget);
    // Each control carries its member name, as a form that uic builds does, and is the only
    // one of the window under that name.
    QCOMPARE(widget->objectName(), name);
    QCOMPARE(w->findChildren<QWidget *>(name), QList<QWidget *>{widget});
    QVERIFY2(widget->inherits(qPrintable(kind)), widget->metaObject()->className());
    QCOMPARE(widget->parentWidget(), w.form.get());
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(textOf(widget), text);
    QCOMPARE(widget->isEnabled(), enabled);
    QVERIFY(widget->isVisible());
    QCOMPARE(widget->font().pointSize(), pointSize);
    QVERIFY(widget->toolTip().isEmpty());
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
}

void TestLayout::window()
{
    writeEmptyCatalogs();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));

    // The caption the desktop shows names the folder the window works in; a "*" follows it
    // while work would be lost.
    QCOMPARE(w->windowHandle()->title(),
             QStringLiteral("Zarimbo by Orvath — ") + QFileInfo(m_dir->path()).fileName());
    QVERIFY(w->isWindow());
    QCOMPARE(w->size(), QSize(537, 481));
    QCOMPARE(w->minimumSize(), QSize(537, 481));
    QCOMPARE(w->maximumSize(), QSize(537, 481));
    QCOMPARE(w->pos(), QPoint(192, 114));

    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Without this hint the platform would add its own choice of buttons, maximise among them.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));

    const QIcon icon = w->windowIcon();
    QVERIFY(!icon.isNull());
    QVERIFY2(icon.availableSizes().contains(QSize(32, 32)),
             qPrintable(QDebug::toString(icon.availableSizes())));
    QCOMPARE(icon.pixmap(32, 32).size(), QSize(32, 32));

    // As the window becomes active the focus is on the first control in tab order.
    QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("AppList"));
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
}

void TestLayout::controlsDoNotOverlap()
{
    writeEmptyCatalogs();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));
    const auto controls = controlsOf(*w.form);
    QCOMPARE(controls.size(), 20);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QRect inside(QPoint(0, 0), w->size());
        QVERIFY2(inside.contains(controls[i].second->geometry()), qPrintable(controls[i].first));
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!controls[i].second->geometry().intersects(controls[j].second->geometry()),
                     qPrintable(controls[i].first + QStringLiteral(" and ") + controls[j].first));
    }
}

void TestLayout::labels()
{
    writeEmptyCatalogs();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));

    for (QLabel *label : {w->InfoLabel1, w->Tag, w->Name, w->InfoLabel3}) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // No label is bound to a control, so an "&" it shows is no access key.
        QCOMPARE(label->buddy(), nullptr);
        QVERIFY(!label->wordWrap());
        QVERIFY(label->alignment().testFlag(Qt::AlignTop));
    }
    for (QLabel *label : {w->Tag, w->Name}) {
        QCOMPARE(label->text(), QStringLiteral("???"));
        QVERIFY(label->alignment().testFlag(Qt::AlignHCenter));
    }
    for (QLabel *label : {w->InfoLabel1, w->InfoLabel3})
        QVERIFY(label->alignment().testFlag(Qt::AlignLeft));
}

void TestLayout::lootBox()
{
    writeEmptyCatalogs();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));
    QComboBox *box = w->LootBox;

    const QStringList offered{QStringLiteral("CardRegistry"), QStringLiteral("InstalledDB"),
                              QStringLiteral("SysRegistry")};
    const auto items = [box] {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    QVERIFY(box->isEditable());
    QVERIFY(box->lineEdit());
    QCOMPARE(items(), offered);
    QCOMPARE(box->currentText(), QStringLiteral("CardRegistry"));

    // Choosing an entry puts its text into the field.
    box->setFocus();
    key(*w.form, Qt::Key_Down);
    QCOMPARE(box->currentText(), QStringLiteral("InstalledDB"));

    // A typed name, confirmed with Enter, is used as it stands and not added to the entries.
    key(*w.form, Qt::Key_A, Qt::ControlModifier);
    type(*w.form, QStringLiteral("Реестр-2"));
    key(*w.form, Qt::Key_Return);
    QCOMPARE(box->currentText(), QStringLiteral("Реестр-2"));
    QCOMPARE(items(), offered);

    key(*w.form, Qt::Key_A, Qt::ControlModifier);
    type(*w.form, QStringLiteral("SysRegistry"));
    key(*w.form, Qt::Key_Enter);
    QCOMPARE(box->currentText(), QStringLiteral("SysRegistry"));
    QCOMPARE(items(), offered);
    // Each Enter imported from the name typed, which names no file here.
    QCOMPARE(boxesInWords(m_window->closer.boxes),
             QStringLiteral("\"%1\" (Zarimbo)\n\"%2\" (Zarimbo)")
                 .arg(cannotOpen(QStringLiteral("Реестр-2"), CauseNoFile),
                      cannotOpen(QStringLiteral("SysRegistry"), CauseNoFile)));
}

void TestLayout::listRowsAre13PixelsHigh()
{
    writeSampleFiles();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));
    QCOMPARE(w->CatList->count(), 2);
    QCOMPARE(w->AppList->count(), 3);

    // Two entries in the first group, so that Apps has rows too.
    clickRow(w->CatList, 0);
    QTest::mouseClick(w->Add, Qt::LeftButton);
    QTest::mouseClick(w->Add, Qt::LeftButton);
    QCOMPARE(w->Apps->count(), 2);

    for (QListWidget *list : {w->AppList, w->CatList, w->Apps}) {
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->visualItemRect(list->item(i)).height(), 13);
        // Rows follow one another without gaps.
        QCOMPARE(list->visualItemRect(list->item(1)).top() -
                     list->visualItemRect(list->item(0)).top(),
                 13);
    }

    // The drop-down rows of LootBox too.
    w->LootBox->showPopup();
    QAbstractItemView *view = w->LootBox->view();
    QTRY_VERIFY(view->isVisible());
    for (int i = 0; i < w->LootBox->count(); ++i)
        QCOMPARE(view->visualRect(w->LootBox->model()->index(i, 0)).height(), 13);
    w->LootBox->hidePopup();
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
}

void TestLayout::longRowsAreCutAtTheListEdge()
{
    // A short first row, rows of 10 to 60 x's around the width of the list, and two rows no
    // list is wide enough for: the first of those is chosen, the second one is compared.
    QByteArray apps = record(1, "first");
    for (int n = 10; n <= 60; n += 2)
        apps += record(n, QByteArray(n, 'x'));
    apps += record(100, QByteArray(400, 'x')) + record(101, QByteArray(400, 'x'));
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), record(1, "Games")));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), apps));
    QVERIFY(writeBytes(QStringLiteral("CardRegistry"), section(21, "Radio")));
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));
    QListWidget *list = w->findChild<QListWidget *>(QStringLiteral("AppList"));
    QVERIFY(list);
    const int chosen = 27, reference = 28, imported = reference + 1;
    QCOMPARE(list->count(), reference + 1);
    clickRow(list, chosen);
    const QImage chosenLook = list->viewport()->grab().toImage();
    std::vector<QRect> rectsBefore;
    for (int row = 0; row <= reference; ++row)
        rectsBefore.push_back(list->visualItemRect(list->item(row)));

    // A refill by an import highlights the new row and scrolls it into view.
    QTest::mouseClick(w->CardButton, Qt::LeftButton);
    QCOMPARE(list->count(), imported + 1);
    QCOMPARE(highlighted(list), QList<int>{imported});
    QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(imported))));

    // No horizontal scroll bar: the rows keep all the room, and show their beginnings.
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QCOMPARE(list->horizontalScrollBar()->value(), 0);
    const QImage look = list->viewport()->grab().toImage();
    const QRect referenceRect = list->visualItemRect(list->item(reference));
    // The rows seen both before and after the refill look as they did, where the scroll put
    // them; only the one highlighted before, which had the focus then, may differ.
    int compared = 0;
    for (int row = 0; row <= reference; ++row) {
        const QRect now = list->visualItemRect(list->item(row));
        const QRect before = rectsBefore[size_t(row)];
        if (row == chosen || !look.rect().contains(now) || !chosenLook.rect().contains(before))
            continue;
        QVERIFY2(look.copy(now) == chosenLook.copy(before), qPrintable(QString::number(row)));
        ++compared;
    }
    QVERIFY2(compared >= 10, qPrintable(QString::number(compared)));

    // A longer name shows all that a shorter one of the same beginning shows: the text is
    // cut at the list's edge, with no "..." in place of its end.
    const QRgb background =
        look.pixel(look.width() - 1, list->visualItemRect(list->item(0)).center().y());
    const auto ink = [&](int x, int y) { return look.pixel(x, y) != background; };
    int rightmostInk = 0;
    for (int x = 0; x < referenceRect.width(); ++x)
        for (int y = 0; y < referenceRect.height(); ++y)
            if (ink(referenceRect.x() + x, referenceRect.y() + y))
                rightmostInk = std::max(rightmostInk, x);
    QVERIFY2(rightmostInk >= list->viewport()->width() - 4,
             qPrintable(QString::number(rightmostInk)));
    for (int row = 1; row < chosen; ++row) {
        const QRect rect = list->visualItemRect(list->item(row));
        for (int x = 0; x < rect.width(); ++x)
            for (int y = 0; y < rect.height(); ++y)
                if (ink(rect.x() + x, rect.y() + y))
                    QVERIFY2(ink(referenceRect.x() + x, referenceRect.y() + y),
                             qPrintable(QStringLiteral("row %1 at %2, %3").arg(row).arg(x).arg(y)));
    }
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
}

void TestLayout::tabOrder_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("chain");

    // The chain closes on itself.
    const QStringList forward{
        QStringLiteral("AppList"),     QStringLiteral("CatList"),    QStringLiteral("Apps"),
        QStringLiteral("Add"),         QStringLiteral("Remove"),     QStringLiteral("UberSection"),
        QStringLiteral("MakeButton"),  QStringLiteral("Up"),         QStringLiteral("Down"),
        QStringLiteral("CardButton"),  QStringLiteral("SaveList"),   QStringLiteral("LoadList"),
        QStringLiteral("LootBox"),     QStringLiteral("Delete2Btn"), QStringLiteral("Custom"),
        QStringLiteral("ClearButton"), QStringLiteral("AppList")};
    QStringList backward = forward;
    std::reverse(backward.begin(), backward.end());

    QTest::newRow("Tab") << int(Qt::Key_Tab) << forward;
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << backward;
}

void TestLayout::tabOrder()
{
    QFETCH(int, key);
    QFETCH(QStringList, chain);

    writeSampleFiles();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));

    QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("AppList"));
    QStringList visited{nameOf(QApplication::focusWidget())};
    for (qsizetype i = 1; i < chain.size(); ++i) {
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        ::key(*w.form, Qt::Key(key), modifiers);
        visited << nameOf(QApplication::focusWidget());
    }
    QCOMPARE(visited, chain);
    // Walking the chain presses nothing.
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
    QCOMPARE(w->AppList->count(), 3);
}

void TestLayout::accessKeys_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("pressed");

    QTest::newRow("Alt+Д presses Add") << QStringLiteral("д") << QStringLiteral("Add");
    QTest::newRow("Alt+У presses Remove") << QStringLiteral("у") << QStringLiteral("Remove");
    QTest::newRow("Alt+в presses Up") << QStringLiteral("в") << QStringLiteral("Up");
    QTest::newRow("Alt+н presses Down") << QStringLiteral("н") << QStringLiteral("Down");
    // The first letters of other captions are no access keys.
    QTest::newRow("Alt+С presses nothing") << QStringLiteral("с") << QString();
    QTest::newRow("Alt+З presses nothing") << QStringLiteral("з") << QString();
    QTest::newRow("Alt+О presses nothing") << QStringLiteral("о") << QString();
    QTest::newRow("Alt+И presses nothing") << QStringLiteral("и") << QString();
}

void TestLayout::accessKeys()
{
    QFETCH(QString, letter);
    QFETCH(QString, pressed);

    writeSampleFiles();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));

    // Only the four captions carry an access mark; no other text on the window has one.
    const QList<std::pair<QString, QKeySequence>> marked{
        {QStringLiteral("Add"), QKeySequence(Qt::ALT | Qt::Key(0x0414))},
        {QStringLiteral("Remove"), QKeySequence(Qt::ALT | Qt::Key(0x0423))},
        {QStringLiteral("Up"), QKeySequence(Qt::ALT | Qt::Key(0x0412))},
        {QStringLiteral("Down"), QKeySequence(Qt::ALT | Qt::Key(0x041D))}};
    QList<std::pair<QString, QSharedPointer<QSignalSpy>>> spies;
    for (const auto &[name, widget] : controlsOf(*w.form)) {
        QKeySequence expected;
        for (const auto &[markedName, sequence] : marked)
            if (markedName == name)
                expected = sequence;
        QCOMPARE(QKeySequence::mnemonic(textOf(widget)), expected);
        QCOMPARE(textOf(widget).contains(QLatin1Char('&')), !expected.isEmpty());
        if (auto *pushButton = qobject_cast<QPushButton *>(widget))
            spies.append(
                {name, QSharedPointer<QSignalSpy>::create(pushButton, &QAbstractButton::clicked)});
    }

    // The key works wherever the focus is: here on a list.
    QCOMPARE(QApplication::focusWidget(), w->AppList);
    typeKey(*w.form, letter.at(0), Qt::AltModifier);

    // The press is at once, without an animated click before it.
    const auto clicked = [&spies = std::as_const(spies)] {
        QStringList names;
        for (const auto &[name, spy] : spies)
            for (qsizetype i = 0; i < spy->count(); ++i)
                names << name;
        return names;
    };
    QCOMPARE(clicked(), pressed.isEmpty() ? QStringList() : QStringList{pressed});
    // Nothing follows later either.
    QTest::qWait(300);
    QCOMPARE(clicked(), pressed.isEmpty() ? QStringList() : QStringList{pressed});
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
}

void TestLayout::accessKeysInAnyLayout_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scanCode");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("typed");

    const QString list = QStringLiteral("AppList"), box = QStringLiteral("UberSection");
    const int alt = int(Qt::AltModifier);
    // With a Latin layout active, the keys that carry Д, У, В and Н in the Russian layout.
    const struct
    {
        const char *name;
        Qt::Key key;
        const char *text;
        int scanCode;
        const char *pressed;
    } latin[] = {
        {"Alt+L presses Add", Qt::Key_L, "l", 46, "Add"},
        {"Alt+E presses Remove", Qt::Key_E, "e", 26, "Remove"},
        {"Alt+D presses Up", Qt::Key_D, "d", 40, "Up"},
        {"Alt+Y presses Down", Qt::Key_Y, "y", 29, "Down"},
        // The keys of other letters, among them the first letters of captions.
        {"Alt+K (Л) presses nothing", Qt::Key_K, "k", 45, ""},
        {"Alt+C (С) presses nothing", Qt::Key_C, "c", 54, ""},
        {"Alt+P (З) presses nothing", Qt::Key_P, "p", 33, ""},
        {"Alt+J (О) presses nothing", Qt::Key_J, "j", 44, ""},
        {"Alt+B (И) presses nothing", Qt::Key_B, "b", 56, ""},
        {"Alt+1 presses nothing", Qt::Key_1, "1", 10, ""},
    };
    for (const auto &c : latin) {
        QTest::addRow("%s, in a list", c.name)
            << list << int(c.key) << QString::fromLatin1(c.text) << c.scanCode << alt
            << QString::fromLatin1(c.pressed) << QString();
        // In a one-line box Qt types what Alt and a letter give; a pressed button takes it.
        if (*c.pressed == '\0')
            continue;
        QTest::addRow("%s, in the top section box", c.name)
            << box << int(c.key) << QString::fromLatin1(c.text) << c.scanCode << alt
            << QString::fromLatin1(c.pressed) << QString();
    }
    // With the Russian layout active the key reports its letter; it presses the same button.
    QTest::newRow("Alt+Д with its key")
        << list << 0x0414 << QStringLiteral("д") << 46 << alt << QStringLiteral("Add") << QString();
    QTest::newRow("Alt+н with its key")
        << box << 0x041D << QStringLiteral("н") << 29 << alt << QStringLiteral("Down") << QString();
    // Only Alt with the key presses: other modifiers, or none, keep the key's meaning.
    QTest::newRow("L alone types l") << box << int(Qt::Key_L) << QStringLiteral("l") << 46 << 0
                                     << QString() << QStringLiteral("l");
    QTest::newRow("Д alone types д")
        << box << 0x0414 << QStringLiteral("д") << 46 << 0 << QString() << QStringLiteral("д");
    QTest::newRow("Ctrl+L presses nothing") << list << int(Qt::Key_L) << QStringLiteral("l") << 46
                                            << int(Qt::ControlModifier) << QString() << QString();
    QTest::newRow("Alt+Shift+L presses nothing")
        << list << int(Qt::Key_L) << QStringLiteral("L") << 46
        << int(Qt::AltModifier | Qt::ShiftModifier) << QString() << QString();
    QTest::newRow("Ctrl+Alt+L presses nothing")
        << list << int(Qt::Key_L) << QStringLiteral("l") << 46
        << int(Qt::AltModifier | Qt::ControlModifier) << QString() << QString();
}

void TestLayout::accessKeysInAnyLayout()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, scanCode);
    QFETCH(int, modifiers);
    QFETCH(QString, pressed);
    QFETCH(QString, typed);

    writeSampleFiles();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));
    auto *focused = control(*w.form, focus);
    QVERIFY(focused);
    focused->setFocus();
    QCOMPARE(QApplication::focusWidget(), focused);
    const QString before = w->UberSection->text();
    w->UberSection->end(false);

    QList<std::pair<QString, QSharedPointer<QSignalSpy>>> spies;
    for (const auto &[name, widget] : controlsOf(*w.form))
        if (auto *pushButton = qobject_cast<QPushButton *>(widget))
            spies.append(
                {name, QSharedPointer<QSignalSpy>::create(pushButton, &QAbstractButton::clicked)});
    const auto clicked = [&spies = std::as_const(spies)] {
        QStringList names;
        for (const auto &[name, spy] : spies)
            for (qsizetype i = 0; i < spy->count(); ++i)
                names << name;
        return names;
    };

    // Twice, as a user presses a key again when the first press seemed to do nothing.
    for (int i = 0; i < 2; ++i)
        nativeKeyClick(*w.form, Qt::Key(key), text, quint32(scanCode),
                       Qt::KeyboardModifiers(modifiers));

    QCOMPARE(clicked(), pressed.isEmpty() ? QStringList() : (QStringList{pressed, pressed}));
    QCOMPARE(w->UberSection->text(), before + typed + typed);
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
}

void TestLayout::focusIsPlain_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("empty");

    for (const char *name :
         {"AppList", "CatList", "Apps", "Add", "Remove", "UberSection", "MakeButton", "Up", "Down",
          "CardButton", "SaveList", "LoadList", "LootBox", "Delete2Btn", "ClearButton"})
        QTest::newRow(name) << QString::fromLatin1(name) << false;
    QTest::newRow("AppList, empty") << QStringLiteral("AppList") << true;
    QTest::newRow("CatList, empty") << QStringLiteral("CatList") << true;
}

void TestLayout::focusIsPlain()
{
    QFETCH(QString, name);
    QFETCH(bool, empty);

    if (empty)
        writeEmptyCatalogs();
    else
        writeSampleFiles();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));
    QWidget *target = control(*w.form, name);
    QVERIFY(target);
    // Apps is empty until a group is chosen.
    QCOMPARE(w->Apps->count(), 0);

    QWidget *other = target == w->MakeButton ? static_cast<QWidget *>(w->ClearButton)
                                             : static_cast<QWidget *>(w->MakeButton);
    other->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), other);
    const QImage before = w->grab().toImage();
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QTRY_VERIFY(w->grab().toImage() != before);
    const QImage after = w->grab().toImage();

    // A mark at least 2 pixels wide on every side, 3:1 against what stood there.
    const char *const sides[] = {"top", "right", "bottom", "left"};
    for (int side = 0; side < 4; ++side) {
        const int width = focusMarkWidth(before, after, target->geometry(), side);
        QVERIFY2(width >= 2,
                 qPrintable(
                     QStringLiteral("%1 px on the %2").arg(width).arg(QLatin1String(sides[side]))));
    }
}

void TestLayout::scrollBarThumbStandsOut()
{
    QByteArray apps;
    for (int i = 0; i < 80; ++i)
        apps += record(100 + i, "App " + QByteArray::number(i));
    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), record(1, "Games")));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), apps));
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));
    QScrollBar *bar = w->AppList->verticalScrollBar();
    QVERIFY(bar->isVisible());

    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarGroove, bar);
    QVERIFY(thumb.height() > 10);
    QVERIFY(groove.bottom() > thumb.bottom() + 10);

    // The middle of the thumb against the groove below it, and against the list's rows.
    const QImage image = bar->grab().toImage();
    const QRgb thumbPixel = image.pixel(thumb.center());
    const QRgb groovePixel =
        image.pixel(thumb.center().x(), (thumb.bottom() + groove.bottom()) / 2);
    // A row that is not highlighted, beside its text.
    const QRect row = w->AppList->visualItemRect(w->AppList->item(3));
    const QRgb rows =
        w->AppList->viewport()->grab().toImage().pixel(row.right() - 2, row.center().y());
    QVERIFY2(contrast(thumbPixel, groovePixel) >= 3.0,
             qPrintable(QStringLiteral("%1 on %2").arg(thumbPixel, 0, 16).arg(groovePixel, 0, 16)));
    QVERIFY(contrast(thumbPixel, rows) >= 3.0);
}

void TestLayout::keysOnFocusedButton_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("presses");

    // The entry of Apps chosen before the key goes to each button, so that a press shows.
    const QList<std::pair<const char *, int>> keys{{"Enter", Qt::Key_Return},
                                                   {"keypad Enter", Qt::Key_Enter},
                                                   {"Space", Qt::Key_Space},
                                                   {"Esc", Qt::Key_Escape}};
    const char *buttons[] = {"Add",         "Remove",   "Up",         "Down",      "Delete2Btn",
                             "ClearButton", "SaveList", "CardButton", "MakeButton"};
    for (const char *name : buttons)
        for (const auto &[keyName, key] : keys)
            QTest::addRow("%s on %s", keyName, name)
                << QString::fromLatin1(name) << key << (key != Qt::Key_Escape);
    // No button is the default one: Enter or Esc in a list presses nothing, Build included
    // (Enter in the pool adds, as its own key: tst_keys).
    for (const char *name : {"AppList", "CatList", "Apps"})
        for (const auto &[keyName, key] : {keys[0], keys[3]})
            if (key != Qt::Key_Return || qstrcmp(name, "AppList") != 0)
                QTest::newRow(QByteArray(keyName) + " in " + name)
                    << QString::fromLatin1(name) << key << false;
}

void TestLayout::keysOnFocusedButton()
{
    QFETCH(QString, buttonName);
    QFETCH(int, key);
    QFETCH(bool, presses);

    writeSampleFiles();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));

    // The first group holds Chess and Mail; Mail is chosen in it for Up, Chess otherwise.
    clickRow(w->CatList, 0);
    clickRow(w->AppList, 0);
    QTest::mouseClick(w->Add, Qt::LeftButton);
    clickRow(w->AppList, 1);
    QTest::mouseClick(w->Add, Qt::LeftButton);
    QCOMPARE(rowsOf(w->Apps), (QStringList{QStringLiteral("Chess"), QStringLiteral("Mail")}));
    clickRow(w->Apps, buttonName == QLatin1String("Up") ? 1 : 0);

    QWidget *target = control(*w.form, buttonName);
    QVERIFY(target);
    auto *pushButton = qobject_cast<QPushButton *>(target);
    QVERIFY(!pushButton || !pushButton->isDefault());
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);

    const QStringList before = snapshot(*w.form);
    QList<QSharedPointer<QSignalSpy>> clicks;
    for (QPushButton *any : w->findChildren<QPushButton *>())
        clicks.append(QSharedPointer<QSignalSpy>::create(any, &QAbstractButton::clicked));
    std::optional<QSignalSpy> targetClicked;
    if (pushButton)
        targetClicked.emplace(pushButton, &QAbstractButton::clicked);
    const auto clickCount = [&clicks] {
        qsizetype count = 0;
        for (const auto &spy : std::as_const(clicks))
            count += spy->count();
        return count;
    };
    ::key(*w.form, Qt::Key(key));
    const QStringList after = snapshot(*w.form);

    if (presses) {
        QVERIFY(targetClicked);
        QCOMPARE(targetClicked->count(), 1);
        QCOMPARE(clickCount(), 1);
        QVERIFY2(after != before, qPrintable(after.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(clickCount(), 0);
        QCOMPARE(after, before);
        QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
        QVERIFY(w->isVisible());
    }
}

void TestLayout::inertButtons_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<bool>("enabled");

    // LoadList can be pressed but has nothing to do.
    QTest::newRow("LoadList") << QStringLiteral("LoadList") << true;
}

void TestLayout::inertButtons()
{
    QFETCH(QString, buttonName);
    QFETCH(bool, enabled);

    writeSampleFiles();
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));
    clickRow(w->CatList, 1);
    clickRow(w->AppList, 2);

    QPushButton *target = button(*w.form, buttonName);
    QVERIFY(target);
    QCOMPARE(target->isEnabled(), enabled);
    const QStringList before = snapshot(*w.form);
    const Catalog catalogBefore = *w.catalog;
    QSignalSpy clicked(target, &QAbstractButton::clicked);

    QTest::mouseClick(target, Qt::LeftButton);
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget() == target, enabled);
    key(*w.form, Qt::Key_Space);
    key(*w.form, Qt::Key_Return);

    QCOMPARE(clicked.count(), enabled ? 3 : 0);
    QCOMPARE(snapshot(*w.form), before);
    QCOMPARE(w.catalog->PoolCount, catalogBefore.PoolCount);
    QCOMPARE(w.catalog->GrpCount, catalogBefore.GrpCount);
    QCOMPARE(w.catalog->SelApp, catalogBefore.SelApp);
    QCOMPARE(w.catalog->SelGrp, catalogBefore.SelGrp);
    QCOMPARE(w.catalog->SelGrpApp, catalogBefore.SelGrpApp);
    QCOMPARE(w.catalog->GrpTable[1].AppCount, 0);
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
}

void TestLayout::highlightedRowIsReadable_data()
{
    QTest::addColumn<bool>("focused");
    QTest::newRow("the list has the focus") << true;
    QTest::newRow("another control has the focus") << false;
}

// The text of the highlighted row against the highlight: at least 4.5:1, as the web's
// accessibility guidelines ask of text, whether or not the list has the focus.
void TestLayout::highlightedRowIsReadable()
{
    QFETCH(bool, focused);

    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), record(1, "Games")));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), record(11, "WWWWWWWWWW") + record(12, "MMMM")));
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));
    clickRow(w->AppList, 0);
    if (!focused)
        w->UberSection->setFocus();
    QCOMPARE(w->AppList->hasFocus(), focused);
    QVERIFY(w->AppList->item(0)->isSelected());

    // The highlight is the colour most of the row wears: the one the palette gives, which
    // the text is drawn on in the palette's colour for highlighted text. (Measured on the
    // pixels, the smoothed edges of small letters would never reach the text's colour.)
    const QRect row = w->AppList->visualItemRect(w->AppList->item(0));
    const QImage image = w->AppList->viewport()->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb drawn = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(drawn))
            drawn = it.key();
    const QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;
    const QPalette palette = w->AppList->palette();
    // The style may shade it a little.
    QVERIFY2(contrast(drawn, palette.color(group, QPalette::Highlight).rgb()) < 1.1,
             qPrintable(QString::number(drawn, 16)));
    const QRgb text = palette.color(group, QPalette::HighlightedText).rgb();
    const double ratio = contrast(text, drawn);
    QVERIFY2(
        ratio >= 4.5,
        qPrintable(QStringLiteral("%1:1, %2 on %3").arg(ratio).arg(text, 0, 16).arg(drawn, 0, 16)));
    // And the letters are there, in that colour: the pixel that stands out most from the
    // highlight comes close to it.
    double inked = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        inked = std::max(inked, contrast(it.key(), drawn));
    QVERIFY2(inked >= 0.8 * ratio, qPrintable(QString::number(inked)));
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
}

void TestLayout::rowShowsItsWholeNameAsTooltip_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("name");

    const QByteArray longName = "Office suite with a name far too long for the list, " +
                                QByteArray(300, 'x') + "  and blanks  at the end";
    QTest::newRow("pool, a long name") << "AppList" << longName;
    QTest::newRow("pool, Cyrillic and markup")
        << "AppList" << QByteArray("\xCA\xE0\xEB\xFC\xEA <b>&amp;</b>");
    QTest::newRow("groups, a long name") << "CatList" << longName;
    QTest::newRow("group entries, a long name") << "Apps" << longName;
}

// Resting the pointer on a row shows its whole name, which the row cuts at the list's edge.
void TestLayout::rowShowsItsWholeNameAsTooltip()
{
    QFETCH(QString, list);
    QFETCH(QByteArray, name);

    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), record(1, "Games") + record(2, name)));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), record(11, "Chess") + record(12, name)));
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));
    if (list == QLatin1String("Apps")) {
        clickRow(w->AppList, 1);
        clickRow(w->CatList, 0);
        QTest::mouseClick(w->Add, Qt::LeftButton);
    }
    auto *view = w->findChild<QListWidget *>(list);
    QVERIFY(view);
    const int row = view->count() - 1;
    QVERIFY(row >= 0);

    const QPoint at = view->visualItemRect(view->item(row)).center();
    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QTRY_VERIFY(QToolTip::isVisible());
    const QString text = QToolTip::text();
    QToolTip::hideText();
    QCOMPARE(QTextDocumentFragment::fromHtml(text).toPlainText(), shownText(bytes(name)));
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
}

void TestLayout::shownNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Cyrillic") << QByteArray("\xCA\xE0\xEB\xFC\xEA\xF3\xEB\xFF\xF2\xEE\xF0")
                              << QStringLiteral("Калькулятор");
    QTest::newRow("Cyrillic with Ё and №")
        << QByteArray("\xA8\xEB\xEA\xE0 \xB9\x31") << QStringLiteral("Ёлка №1");
    QTest::newRow("euro sign and dashes")
        << QByteArray("\x88 \x96 \x97") << QStringLiteral("€ – —");
    QTest::newRow("ampersand") << QByteArray("A&B") << QStringLiteral("A&B");
    QTest::newRow("double ampersand") << QByteArray("&&x&") << QStringLiteral("&&x&");
    QTest::newRow("markup is text") << QByteArray("<b>bold</b>") << QStringLiteral("<b>bold</b>");
    QTest::newRow("blanks kept") << QByteArray("  two  ") << QStringLiteral("  two  ");
}

void TestLayout::shownNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);

    QVERIFY(writeBytes(QStringLiteral("KGroups.txt"), record(1, name)));
    QVERIFY(writeBytes(QStringLiteral("KApps.txt"), record(2, "first") + record(3, name)));
    Window &w = openWindow();
    QVERIFY2(w.start(), qPrintable(w.problem));

    QCOMPARE(rowsOf(w->CatList), QStringList{shown});
    QCOMPARE(rowsOf(w->AppList), (QStringList{QStringLiteral("first"), shown}));

    clickRow(w->AppList, 1);
    QCOMPARE(w->Tag->text(), QString::fromLatin1(idOf(3)));
    QCOMPARE(w->Name->text(), shown);

    clickRow(w->CatList, 0);
    QCOMPARE(w->Tag->text(), QString::fromLatin1(idOf(1)));
    QCOMPARE(w->Name->text(), shown);

    // The entry placed in the group shows the same name, and so do the labels once chosen.
    QTest::mouseClick(w->Add, Qt::LeftButton);
    QCOMPARE(rowsOf(w->Apps), QStringList{shown});
    clickRow(w->Apps, 0);
    QCOMPARE(w->Tag->text(), QString::fromLatin1(idOf(3)));
    QCOMPARE(w->Name->text(), shown);
    QCOMPARE(boxesInWords(m_window->closer.boxes), QString());
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
