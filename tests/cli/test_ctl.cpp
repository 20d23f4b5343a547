// tessara-ctl as a script would use it: output, exit codes and sending on a port.

#include "support/ctl.h"
#include "support/ptypair.h"

#include <QProcess>
#include <QTest>

using tessara::test::ctl;
using tessara::test::PtyPair;
using namespace std::chrono_literals;

namespace {
} // namespace

class TestCtl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prints_data();
    void prints();
    void badUsage_data();
    void badUsage();
    void sendsOnADevice();
    void aMissingPortExitsWithOne();
};

void TestCtl::prints_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::newRow("power on a 2x2 wall") << QStringList{QStringLiteral("frame"), QStringLiteral("0x20"),
        QStringLiteral("--region"), QStringLiteral("0,0,1,1,2,2")}
                                         << QStringLiteral("E0 10 07 02 20 00 00 01 01 02 02 00 00 00 00 00\n");
    QTest::newRow("no region, decimal code, data padded")
        << QStringList{QStringLiteral("frame"), QStringLiteral("30"), QStringLiteral("--data"), QStringLiteral("0x0a")}
        << QStringLiteral("E0 10 07 02 1E 00 00 00 00 00 00 0A 00 00 00 00\n");
    QTest::newRow("data frame") << QStringList{QStringLiteral("data-frame"), QStringLiteral("0x10"),
        QStringLiteral("5"), QStringLiteral("--data"), QStringLiteral("8")}
                                << QStringLiteral("E0 07 06 10 05 08 F5\n");
    QTest::newRow("data frame without data") << QStringList{QStringLiteral("data-frame"), QStringLiteral("0x8A"),
        QStringLiteral("1")} << QStringLiteral("E0 06 06 8A 01 88\n");
}

void TestCtl::prints()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    const auto run = ctl(arguments);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, output);
}

void TestCtl::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no verb") << QStringList{};
    QTest::newRow("unknown verb") << QStringList{QStringLiteral("frames")};
    QTest::newRow("code too large") << QStringList{QStringLiteral("frame"), QStringLiteral("256")};
    QTest::newRow("code not a number") << QStringList{QStringLiteral("frame"), QStringLiteral("0xZZ")};
    QTest::newRow("short region") << QStringList{
        QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--region"), QStringLiteral("1,2")};
    QTest::newRow("too much data") << QStringList{
        QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--data"), QStringLiteral("1,2,3,4,5,6")};
    QTest::newRow("missing address") << QStringList{QStringLiteral("data-frame"), QStringLiteral("1")};
    QTest::newRow("unknown option") << QStringList{
        QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--regio"), QStringLiteral("1")};
    QTest::newRow("send without a port") << QStringList{
        QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--send")};
    QTest::newRow("port without send") << QStringList{
        QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--port"), QStringLiteral("1")};
    QTest::newRow("delay index out of range")
        << QStringList{QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--send"), QStringLiteral("--port"),
               QStringLiteral("1"), QStringLiteral("--delay-index"), QStringLiteral("23")};
}

void TestCtl::badUsage()
{
    QFETCH(QStringList, arguments);
    const auto run = ctl(arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
}

void TestCtl::sendsOnADevice()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QByteArray received;
    std::thread reader([&] { received = pty.read(16, 5s); });
    const auto run = ctl(
        {QStringLiteral("frame"), QStringLiteral("0x1F"), QStringLiteral("--region"), QStringLiteral("0,0,1,1,2,2"),
            QStringLiteral("--send"), QStringLiteral("--device"), QString::fromStdString(pty.devicePath())});
    reader.join();
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QString());
    QCOMPARE(received.toHex(' ').toUpper(), QByteArray("E0 10 07 02 1F 00 00 01 01 02 02 00 00 00 00 00"));
}

void TestCtl::aMissingPortExitsWithOne()
{
    const auto run = ctl({QStringLiteral("frame"), QStringLiteral("1"), QStringLiteral("--send"),
        QStringLiteral("--device"), QStringLiteral("/nonexistent/tty")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains(QStringLiteral("/nonexistent/tty")));
}

QTEST_GUILESS_MAIN(TestCtl)
#include "test_ctl.moc"
