// The window on a dense screen: scaled to twice its size on a screen of 1280 x 1024 pixels,
// it is moved so that it lies inside the screen, with every control within reach. On a
// second screen of 1024 x 768 pixels it is too large for the screen even so: there it takes
// the size that fits and scrolls, its controls together, to each control the keys or the
// wheel go to.

#include "SampleCatalog.h"
#include "WindowSupport.h"

#include "ui/Placement.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

class ScalingTest : public QObject
{
    Q_OBJECT

private slots:
    void placeInside_data();
    void placeInside();
    void windowLiesInsideTheScreenAtTwiceTheScale();
    void wholeOnAScreenTooSmall();
    void everyControlComesIntoView_data();
    void everyControlComesIntoView();
};

namespace {

// The screen of 1024 x 768 pixels, 512 x 384 at twice the scale.
QScreen *smallScreen()
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String("small"))
            return screen;
    return nullptr;
}

// The window's named controls, by name, where they stand in the window.
QMap<QString, QRect> controlsOf(const TMainForm &form)
{
    QMap<QString, QRect> controls;
    for (QWidget *control : form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!control->objectName().isEmpty())
            controls.insert(control->objectName(), control->geometry());
    return controls;
}

// Shows the window again on screen, as a user who moved it there would find it.
bool showOn(TMainForm &form, const QScreen *screen)
{
    form.hide();
    form.move(screen->availableGeometry().topLeft() + QPoint(40, 30));
    form.show();
    // The offscreen platform activates no window but on its first screen: as a window
    // manager would.
    QApplication::setActiveWindow(&form);
    return QTest::qWaitFor([&form] { return QApplication::activeWindow() == &form; });
}

// The part of the window not under a scroll bar, where the controls are seen.
QRect viewOf(const TMainForm &form)
{
    QRect view = form.rect();
    for (const QScrollBar *bar : form.findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly))
        if (bar->isVisible()) {
            if (bar->orientation() == Qt::Vertical)
                view.setRight(bar->x() - 1);
            else
                view.setBottom(bar->y() - 1);
        }
    return view;
}

// Whether the control is seen: whole, or, on an axis where it is larger than the view,
// across the view but for the window's margin of 8 pixels at one end.
bool seen(const QWidget *control, const QRect &view)
{
    const QRect at = control->geometry();
    const QRect part = at & view;
    constexpr int Margin = 8;
    const auto along = [](int length, int shown, int room) {
        return length <= room ? shown == length : shown >= room - Margin;
    };
    return along(at.width(), part.width(), view.width()) &&
           along(at.height(), part.height(), view.height());
}

void turnWheel(TMainForm &form, const QPoint &turn)
{
    // Over a place of the window's own face, between its controls.
    const QPointF at(270, 420);
    QWheelEvent wheel(at, form.mapToGlobal(at), QPoint(), turn, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&form, &wheel);
}

// The sample catalogs in the working directory; false where it has none.
bool withSampleCatalogs(const WorkingDirectory &dir)
{
    return dir.isValid() && writeBytes(dir.file(QStringLiteral("KGroups.txt")), SampleGroups) &&
           writeBytes(dir.file(QStringLiteral("KApps.txt")), SampleApps);
}

} // namespace

void ScalingTest::placeInside_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("placed");

    const QRect screen(0, 0, 640, 512);
    QTest::newRow("inside stays") << QRect(192, 114, 300, 200) << screen << QPoint(192, 114);
    QTest::newRow("touching the edges stays")
        << QRect(340, 312, 300, 200) << screen << QPoint(340, 312);
    QTest::newRow("past the right edge") << QRect(400, 10, 300, 200) << screen << QPoint(340, 10);
    QTest::newRow("past the bottom edge") << QRect(10, 400, 300, 200) << screen << QPoint(10, 312);
    QTest::newRow("past both, at twice the scale")
        << QRect(192, 114, 537, 503) << screen << QPoint(103, 9);
    QTest::newRow("wider than the area") << QRect(192, 114, 700, 200) << screen << QPoint(0, 114);
    QTest::newRow("taller than the area") << QRect(192, 114, 300, 600) << screen << QPoint(192, 0);
    QTest::newRow("larger than the area") << QRect(192, 114, 700, 600) << screen << QPoint(0, 0);
    QTest::newRow("left of the area") << QRect(-50, -20, 300, 200) << screen << QPoint(0, 0);
    // A panel on top, and a second screen to the right of the first.
    QTest::newRow("below a panel")
        << QRect(192, 114, 537, 503) << QRect(0, 30, 640, 482) << QPoint(103, 30);
    QTest::newRow("on a second screen")
        << QRect(1400, 900, 537, 481) << QRect(1280, 0, 1024, 768) << QPoint(1400, 287);
}

void ScalingTest::placeInside()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, placed);

    QCOMPARE(::placeInside(frame, area), placed);
}

void ScalingTest::windowLiesInsideTheScreenAtTwiceTheScale()
{
    WorkingDirectory dir;
    QVERIFY(withSampleCatalogs(dir));
    QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->devicePixelRatio(), 2.0);
    const QRect area = screen->availableGeometry();
    QCOMPARE(area, QRect(0, 0, 640, 512));

    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));
    for (int round = 0; round < 2; ++round) {
        if (round > 0) {
            // Shown again after the user had moved it off, it comes back.
            w->hide();
            w->move(500, 400);
            QVERIFY(showActive(w.form.get()));
        }
        // Moved no further than it must: its frame touches the right and bottom edges.
        QTRY_COMPARE(w->frameGeometry().bottomRight(), area.bottomRight());
        QVERIFY(area.contains(w->frameGeometry()));
        QCOMPARE(w->size(), QSize(537, 481));
        // Every control is on the screen, Собрать and the group lists among them.
        for (QWidget *control : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
            QVERIFY2(area.contains(onScreen), qPrintable(control->objectName()));
        }
    }
    QCOMPARE(boxesInWords(w.closer.boxes), QString());
}

// Moved to the small screen, the window lies inside it, smaller, with its controls where
// they were relative to each other and of their sizes; back on the large one, it is as made.
void ScalingTest::wholeOnAScreenTooSmall()
{
    WorkingDirectory dir;
    QVERIFY(withSampleCatalogs(dir));
    QScreen *small = smallScreen();
    QVERIFY(small);
    const QRect area = small->availableGeometry();
    QCOMPARE(area.size(), QSize(512, 384));

    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));
    const QMap<QString, QRect> made = controlsOf(*w.form);
    QCOMPARE(made.size(), 20);
    QVERIFY(showOn(*w.form, small));
    QTRY_VERIFY2(area.contains(w->frameGeometry()),
                 qPrintable(QDebug::toString(w->frameGeometry())));
    QVERIFY(w->width() < 537 && w->height() < 481);
    QCOMPARE(w->windowHandle()->screen(), small);

    // The keys take the view to the bottom right corner; the controls move together.
    w->MakeButton->setFocus(Qt::TabFocusReason);
    w->Apps->setFocus(Qt::TabFocusReason);
    const QMap<QString, QRect> moved = controlsOf(*w.form);
    QCOMPARE(moved.keys(), made.keys());
    const QPoint by = moved.value(QStringLiteral("Apps")).topLeft() -
                      made.value(QStringLiteral("Apps")).topLeft();
    QVERIFY(by.x() < 0 && by.y() < 0);
    for (auto control = made.cbegin(); control != made.cend(); ++control)
        QCOMPARE(moved.value(control.key()), control.value().translated(by));
    QVERIFY(seen(w->Apps, viewOf(*w.form)));

    // Back on the large screen: the whole window as it was made, no bar, nothing scrolled.
    QVERIFY(showOn(*w.form, QGuiApplication::primaryScreen()));
    QTRY_COMPARE(w->size(), QSize(537, 481));
    QCOMPARE(controlsOf(*w.form), made);
    QCOMPARE(viewOf(*w.form), w->rect());
    QCOMPARE(boxesInWords(w.closer.boxes), QString());
}

void ScalingTest::everyControlComesIntoView_data()
{
    QTest::addColumn<QStringList>("tabbedTo"); // the controls Tab goes to, in this order
    QTest::addColumn<QPoint>("turnFirst");     // the wheel turned so far that way first
    QTest::addColumn<QPoint>("turn");          // then this way, until the control is seen
    QTest::addColumn<QString>("control");

    const QPoint none;
    const QPoint down(0, -120), up(0, 120), right(-120, 0), left(120, 0);
    // Past the small screen's right edge, or its bottom, at the window's own size.
    for (const char *name : {"CatList", "Apps", "UberSection", "MakeButton"})
        QTest::newRow(qPrintable(QStringLiteral("Tab to ") + QLatin1String(name)))
            << QStringList{QLatin1String(name)} << none << none << QString::fromLatin1(name);
    QTest::newRow("Tab round to AppList")
        << QStringList{QStringLiteral("MakeButton"), QStringLiteral("AppList")} << none << none
        << QStringLiteral("AppList");
    QTest::newRow("wheel down to InfoLabel3")
        << QStringList() << none << down << QStringLiteral("InfoLabel3");
    QTest::newRow("wheel down to MakeButton")
        << QStringList() << none << down << QStringLiteral("MakeButton");
    QTest::newRow("wheel sideways to CatList")
        << QStringList() << none << right << QStringLiteral("CatList");
    QTest::newRow("wheel back up to InfoLabel1")
        << QStringList() << down << up << QStringLiteral("InfoLabel1");
    QTest::newRow("wheel back left to Tag")
        << QStringList() << right << left << QStringLiteral("Tag");
}

// On the small screen, each control comes into view with the keys or the wheel.
void ScalingTest::everyControlComesIntoView()
{
    QFETCH(QStringList, tabbedTo);
    QFETCH(QPoint, turnFirst);
    QFETCH(QPoint, turn);
    QFETCH(QString, control);

    WorkingDirectory dir;
    QVERIFY(withSampleCatalogs(dir));
    QScreen *small = smallScreen();
    QVERIFY(small);
    Window w;
    QVERIFY2(w.start(), qPrintable(w.problem));
    QVERIFY(showOn(*w.form, small));
    QTRY_VERIFY(w->frameGeometry().topLeft() == small->availableGeometry().topLeft() ||
                small->availableGeometry().contains(w->frameGeometry()));
    QWidget *target = w->findChild<QWidget *>(control);
    QVERIFY(target);

    for (const QString &name : tabbedTo) {
        for (int tab = 0; tab < 20 && w->focusWidget()->objectName() != name; ++tab)
            QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
        QCOMPARE(w->focusWidget()->objectName(), name);
    }
    if (!turnFirst.isNull())
        for (int notch = 0; notch < 40; ++notch)
            turnWheel(*w.form, turnFirst);
    if (!turn.isNull())
        for (int notch = 0; notch < 40 && !seen(target, viewOf(*w.form)); ++notch)
            turnWheel(*w.form, turn);
    QVERIFY2(seen(target, viewOf(*w.form)),
             qPrintable(QDebug::toString(target->geometry()) + QStringLiteral(" in ") +
                        QDebug::toString(viewOf(*w.form))));
    // Seen on the screen, too.
    const QRect onScreen(target->mapToGlobal(QPoint(0, 0)), target->size());
    QVERIFY2(small->availableGeometry().intersects(onScreen) &&
                 seen(target, w->rect() & viewOf(*w.form)),
             qPrintable(QDebug::toString(onScreen)));
    QVERIFY(small->availableGeometry().contains(w->frameGeometry()));
    QCOMPARE(boxesInWords(w.closer.boxes), QString());
}

int main(int argc, char *argv[])
{
    // A screen of 1280 x 1024 pixels and, to its right, one of 1024 x 768, with everything
    // drawn at twice the scale.
    QTemporaryDir configDir;
    const QString config = configDir.filePath(QStringLiteral("screen.json"));
    if (!writeBytes(config, R"({"screens": [{"name": "dense", "x": 0, "y": 0, "width": 1280,
                                 "height": 1024, "logicalDpi": 96, "dpr": 1},
                                {"name": "small", "x": 1280, "y": 0, "width": 1024,
                                 "height": 768, "logicalDpi": 96, "dpr": 1}]})"))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ScalingTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"
