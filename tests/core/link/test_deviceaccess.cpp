// What a user refused a device is told to do about it.

#include "core/link/deviceaccess.h"

#include <QTest>

// Checks the exact sentence accessDeniedHint returns for a device's owner and group. The hint has
// two forms: joining the group for dialout, uucp and plugdev, and asking whoever runs the machine
// for the other groups tried here. Each row fills one of two templates, and the test slot compares
// whole strings, so a change of wording has to be made here too.
class TestDeviceAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyASerialGroupIsSuggested_data();
    void onlyASerialGroupIsSuggested();
};

void TestDeviceAccess::onlyASerialGroupIsSuggested_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("hint");
    // %1 stands twice and a single arg() call fills both places. The name ada is the user that the
    // test slot passes in.
    const QString join = QStringLiteral("permission denied: the device belongs to the group %1; add yourself with "
                                        "\"sudo usermod -aG %1 ada\" and log in again");
    const QString ask
        = QStringLiteral("permission denied: the device belongs to the user %1 and the group %2, which is "
                         "not one for serial lines: ask whoever runs this machine for access to it");
    QTest::newRow("dialout") << "root"
                             << "dialout" << join.arg(QStringLiteral("dialout"));
    QTest::newRow("uucp") << "root"
                          << "uucp" << join.arg(QStringLiteral("uucp"));
    QTest::newRow("plugdev") << "root"
                             << "plugdev" << join.arg(QStringLiteral("plugdev"));
    QTest::newRow("root") << "root"
                          << "root" << ask.arg(QStringLiteral("root"), QStringLiteral("root"));
    // The one row whose owner is not root, so it shows that the hint takes the owner from its
    // argument.
    QTest::newRow("tty: every terminal") << "bob"
                                         << "tty" << ask.arg(QStringLiteral("bob"), QStringLiteral("tty"));
    QTest::newRow("disk") << "root"
                          << "disk" << ask.arg(QStringLiteral("root"), QStringLiteral("disk"));
    QTest::newRow("a group without a name") << "root"
                                            << "1234" << ask.arg(QStringLiteral("root"), QStringLiteral("1234"));
    // Group names must match as a whole; a prefix test would suggest joining dialout2.
    QTest::newRow("a name that only starts like one")
        << "root"
        << "dialout2" << ask.arg(QStringLiteral("root"), QStringLiteral("dialout2"));
}

void TestDeviceAccess::onlyASerialGroupIsSuggested()
{
    QFETCH(QString, owner);
    QFETCH(QString, group);
    QFETCH(QString, hint);
    QCOMPARE(
        QString::fromStdString(tessara::link::accessDeniedHint(owner.toStdString(), group.toStdString(), "ada")), hint);
}

QTEST_GUILESS_MAIN(TestDeviceAccess)
#include "test_deviceaccess.moc"
