// The bitmap icons are the SVG's drawing at each size: each is compared, pixel by pixel,
// with the SVG as rsvg-convert renders it now. A bitmap left from an earlier design, or
// drawn at the wrong size, fails. Small differences of anti-aliasing between versions of
// the renderer pass.

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

const QString Desktop = QStringLiteral(SOURCE_DIR "/desktop/");
// A pixel differs when a channel is off by more than this; the icon differs when more than
// one pixel in a hundred does.
constexpr int ChannelSlack = 32;
constexpr double PixelsAstray = 0.01;

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bitmapIsTheSvg_data();
    void bitmapIsTheSvg();

private:
    QTemporaryDir m_tmp;
};

void TestIcons::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty())
        QSKIP("rsvg-convert is not installed (Debian package librsvg2-bin)");
    QVERIFY(m_tmp.isValid());
}

void TestIcons::bitmapIsTheSvg_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::newRow("32 px") << QStringLiteral("zarimbo.png") << 32;
    for (const int size : {48, 64, 128, 256})
        QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(size)))
            << QStringLiteral("zarimbo-%1.png").arg(size) << size;
}

void TestIcons::bitmapIsTheSvg()
{
    QFETCH(QString, file);
    QFETCH(int, size);

    const QString rendered = m_tmp.filePath(QStringLiteral("%1.png").arg(size));
    QProcess convert;
    convert.start(QStringLiteral("rsvg-convert"),
                  {QStringLiteral("-w"), QString::number(size), QStringLiteral("-h"),
                   QString::number(size), QStringLiteral("-o"), rendered,
                   Desktop + QStringLiteral("zarimbo.svg")});
    QVERIFY(convert.waitForFinished(120000));
    QVERIFY2(convert.exitCode() == 0, convert.readAllStandardError().constData());

    const QImage svg = QImage(rendered).convertToFormat(QImage::Format_ARGB32);
    const QImage bitmap = QImage(Desktop + file).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!bitmap.isNull(), qPrintable(file + QStringLiteral(" cannot be read")));
    QCOMPARE(bitmap.size(), QSize(size, size));
    QCOMPARE(svg.size(), bitmap.size());
    int astray = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (channelDistance(svg.pixel(x, y), bitmap.pixel(x, y)) > ChannelSlack)
                ++astray;
    QVERIFY2(astray <= PixelsAstray * size * size,
             qPrintable(QStringLiteral("%1 of %2 pixels differ from the SVG's; made anew with "
                                       "rsvg-convert -w %3 -h %3 zarimbo.svg -o %4")
                            .arg(astray)
                            .arg(size * size)
                            .arg(size)
                            .arg(file)));
}

QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"
