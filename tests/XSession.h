// A real X server with a window manager for the tests that need the platform's own windows
// (Xvfb and openbox, on a display nobody uses), and the X tools that look at them (xprop,
// xwininfo, xdotool).

#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace XTest {

// How long the X server, the window manager and the program may take to come up on a busy
// machine; every wait ends as soon as what it waits for has happened.
constexpr int WaitMs = 60000;

// Waits until what is asked for holds, for WaitMs at most.
template <typename Condition> bool waitFor(Condition holds)
{
    QElapsedTimer timer;
    timer.start();
    while (!holds()) {
        if (timer.elapsed() > WaitMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// One X server with openbox on it, for the test's life.
class XSession
{
public:
    ~XSession()
    {
        for (QProcess *process : {&m_manager, &m_server}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }

    // False, with the problem, when the server or the manager did not come up.
    bool start()
    {
        // The server picks a free display and writes its number where it is told to.
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        m_server.start();
        QElapsedTimer timer;
        timer.start();
        while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning &&
               timer.elapsed() < WaitMs)
            m_server.waitForReadyRead(100);
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty()) {
            problem = QStringLiteral("Xvfb did not start: ") +
                      QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
        display = QLatin1Char(':') + QString::fromLatin1(number);

        m_manager.setProcessEnvironment(environment());
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // The manager is up once it has named itself on the root window.
        while (!root(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).contains(QLatin1String("#")) &&
               timer.elapsed() < WaitMs)
            QTest::qWait(50);
        if (!root(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).contains(QLatin1String("#"))) {
            problem = QStringLiteral("openbox did not start");
            return false;
        }
        return true;
    }

    // The environment of a program on this display. The runtime folder is the test's own, so
    // that no window of the user's is asked to come forward.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        // Under AddressSanitizer, the strict check of C strings takes libxkbcommon's
        // strndup of a counted keymap name, which has no NUL, for an overflow, and the
        // program ends before it shows its window: that check is not for the X libraries.
        QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        if (!asan.isEmpty()) {
            asan.replace(QStringLiteral("strict_string_checks=1"),
                         QStringLiteral("strict_string_checks=0"));
            env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
        }
        return env;
    }

    // What an X tool prints. In the C locale, whatever the test's: the tools print numbers
    // and names alike in every locale then, and texts only as this test asks for them.
    QString tool(const QString &name, const QStringList &arguments) const
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(name, arguments);
        process.waitForFinished(WaitMs);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    QString root(const QString &property) const
    {
        return tool(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    }
    QString property(const QString &window, const QString &name) const
    {
        return tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, name});
    }

    // The visible windows whose caption matches pattern, as xdotool's decimal ids.
    QStringList windows(const QString &pattern) const
    {
        return tool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), pattern})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The client area on the screen, from xwininfo.
    QRect clientArea(const QString &window) const
    {
        const QString info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        const auto field = [&info](const char *name) {
            const QRegularExpression pattern(QLatin1String(name) + QStringLiteral(":\\s*(-?\\d+)"));
            return pattern.match(info).captured(1).toInt();
        };
        return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height")};
    }

    QString display;
    QString problem;

private:
    QTemporaryDir m_runtime;
    QProcess m_server;
    QProcess m_manager;
};

} // namespace XTest
