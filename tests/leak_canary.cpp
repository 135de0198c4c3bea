// A test function that leaks on purpose. Only the sanitizer build runs it, and it passes
// only when LeakSanitizer reports the leak: a suppression that hides leaks of code called
// from a test fails it.
#include <QtTest>

#include <string>

class LeakCanary : public QObject
{
    Q_OBJECT

private slots:
    void leaksOnce()
    {
        auto *lost = new std::string(1033, 'x');
        QCOMPARE(lost->size(), size_t(1033));
        lost = nullptr;
    }
};

QTEST_GUILESS_MAIN(LeakCanary)
#include "leak_canary.moc"
