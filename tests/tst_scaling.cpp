// The window on a dense screen: scaled to twice its size on a screen of 1280 x 1024 pixels,
// it is moved so that it lies inside the screen, with every control within reach.

#include "SampleCatalog.h"
#include "WindowSupport.h"

#include "ui/Placement.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class ScalingTest : public QObject
{
    Q_OBJECT

private slots:
    void placeInside_data();
    void placeInside();
    void windowLiesInsideTheScreenAtTwiceTheScale();
};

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
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.file(QStringLiteral("KGroups.txt")), SampleGroups));
    QVERIFY(writeBytes(dir.file(QStringLiteral("KApps.txt")), SampleApps));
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

int main(int argc, char *argv[])
{
    // A screen of 1280 x 1024 pixels, with everything drawn at twice the scale.
    QTemporaryDir configDir;
    const QString config = configDir.filePath(QStringLiteral("screen.json"));
    if (!writeBytes(config, R"({"screens": [{"name": "dense", "x": 0, "y": 0, "width": 1280,
                                 "height": 1024, "logicalDpi": 96, "dpr": 1}]})"))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ScalingTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"
