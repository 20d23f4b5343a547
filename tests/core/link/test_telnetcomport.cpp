// The Telnet serial-port client without a network: what it sends to open and set the line,
// how data is escaped, and how it answers what a server sends, whole or in pieces.

#include "core/link/networkport.h"
#include "core/link/telnetcomport.h"
#include "support/hexbytes.h"

#include <QTest>

using namespace tessara::link;

namespace {

// Drives TelnetComPort purely as bytes in and bytes out, without a socket, and compares the
// results as hex text. opening(), lineSettings() and escape() produce what the client sends, while
// receive() takes server bytes and returns the answers to them. What has been asked and agreed is
// kept in the client object, so the reply tests call opening() first: it makes the server's
// agreement count as an answer. The parsing of network device names is tested separately at the
// end.
QByteArray toHex(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex(' ');
}

} // namespace

class TestTelnetComPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingAsksForBinaryAndTheComPortOption();
    void lineSettings_data();
    void lineSettings();
    void escapeDoublesEvery0xFF_data();
    void escapeDoublesEvery0xFF();
    void serverReplies_data();
    void serverReplies();
    void networkAddresses_data();
    void networkAddresses();
};

void TestTelnetComPort::openingAsksForBinaryAndTheComPortOption()
{
    TelnetComPort client;
    // ff starts a command, fb offers an option and fd requests one: binary (00) is offered and
    // requested, so it covers both directions, and the COM port option (2c) is offered.
    QCOMPARE(toHex(client.opening()), QByteArray("ff fb 00 ff fd 00 ff fb 2c"));
    // Asking settles nothing: both flags stay false until the server answers, so "not agreed" does
    // not mean "refused".
    QVERIFY(!client.comPortAgreed());
    QVERIFY(!client.comPortRefused());
}

void TestTelnetComPort::lineSettings_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<QByteArray>("sent");
    // Baud rate (4 bytes, network order), 8 data bits, no parity (1), one stop bit (1).
    const QByteArray rest = " ff fa 2c 02 08 ff f0 ff fa 2c 03 01 ff f0 ff fa 2c 04 01 ff f0";
    // 9600 is 0x2580, hence 00 00 25 80. Each setting travels in its own frame from ff fa 2c to ff
    // f0, and the byte after 2c says which setting it is.
    QTest::newRow("9600") << 9600 << "ff fa 2c 01 00 00 25 80 ff f0" + rest;
    QTest::newRow("115200") << 115200 << "ff fa 2c 01 00 01 c2 00 ff f0" + rest;
    // 0xFF00 is 00 00 ff 00 in four bytes and goes out as five, because a single ff inside the
    // frame would be read as the start of a command.
    QTest::newRow("0xFF in the rate is doubled") << 0xFF00 << "ff fa 2c 01 00 00 ff ff 00 ff f0" + rest;
}

void TestTelnetComPort::lineSettings()
{
    QFETCH(int, baud);
    QFETCH(QByteArray, sent);
    QCOMPARE(toHex(TelnetComPort::lineSettings(static_cast<std::uint32_t>(baud))), sent);
}

void TestTelnetComPort::escapeDoublesEvery0xFF_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("a frame without 0xFF") << QByteArray("e0 10 07 02 0d 00 0a") << QByteArray("e0 10 07 02 0d 00 0a");
    QTest::newRow("0xFF inside") << QByteArray("e0 ff 01") << QByteArray("e0 ff ff 01");
    // Neighbouring bytes are doubled one by one: the three 0xFF of the input become six.
    QTest::newRow("0xFF at both ends, twice") << QByteArray("ff ff e0 ff") << QByteArray("ff ff ff ff e0 ff ff");
    // These values are commands only after an ff, so they pass unchanged.
    QTest::newRow("Telnet commands in the data stay data") << QByteArray("fa f0 fb fd") << QByteArray("fa f0 fb fd");
}

void TestTelnetComPort::escapeDoublesEvery0xFF()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, sent);
    const Bytes bytes = tessara::test::hexBytes(data.constData());
    QCOMPARE(toHex(TelnetComPort::escape(bytes.data(), static_cast<int>(bytes.size()))), sent);
}

void TestTelnetComPort::serverReplies_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<bool>("agreed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("baud"); // -1: none told

    // The three commands mirror those of opening(). Answering an agreement could make both sides
    // confirm each other without end.
    QTest::newRow("the server agrees to all we asked: nothing to answer")
        << QByteArray("ff fd 00 ff fb 00 ff fd 2c") << QByteArray() << true << false << -1;
    // Offer 03 is accepted with fd 03, request 03 with fb 03, and offer 01 is refused with fe 01.
    // The server's own fe 01 matches the state already held, so it gets no answer, nor does the
    // rest.
    QTest::newRow("a device server's whole first answer")
        << QByteArray("ff fb 03 ff fd 03 ff fb 01 ff fe 01 ff fd 00 ff fb 00 ff fd 2c ff fa 2c 6b 00 ff f0")
        << QByteArray("ff fd 03 ff fb 03 ff fe 01") << true << false << -1;
    // The refusal depends on who would use the option: an offer (fb 01) is turned down with fe, a
    // request (fd 18) with fc. Option 2c is not mentioned, so both flags stay false.
    QTest::newRow("its own requests: go-ahead off agreed, echo and terminal type refused")
        << QByteArray("ff fb 03 ff fd 03 ff fb 01 ff fd 18") << QByteArray("ff fd 03 ff fb 03 ff fe 01 ff fc 18")
        << false << false << -1;
    // Only the first fb 03 changes anything and is answered; its repeat and the second fd 2c are
    // passed over.
    QTest::newRow("a request for what is already on gets no answer")
        << QByteArray("ff fd 2c ff fd 2c ff fb 03 ff fb 03") << QByteArray("ff fd 03") << true << false << -1;
    QTest::newRow("the option refused") << QByteArray("ff fe 2c") << QByteArray() << false << true << -1;
    // fd 00 confirms our offer, then fe 00 withdraws it. That is a real change, so it is
    // acknowledged with fc 00.
    QTest::newRow("binary turned off after it was on: agreed")
        << QByteArray("ff fd 00 ff fe 00") << QByteArray("ff fc 00") << false << false << -1;
    // The server's codes are the client's plus 0x64, so the answer to rate setting 01 arrives as
    // 65.
    QTest::newRow("the baud rate confirmed")
        << QByteArray("ff fd 2c ff fa 2c 65 00 00 25 80 ff f0") << QByteArray() << true << false << 9600;
    // The doubled ff is reduced to one before the number is put together: 00 00 ff 00. A rate can
    // be noted without the option having been agreed.
    QTest::newRow("a confirmed rate with 0xFF doubled")
        << QByteArray("ff fa 2c 65 00 00 ff ff 00 ff f0") << QByteArray() << false << false << 0xFF00;
    QTest::newRow("notices and other confirmations change nothing")
        << QByteArray("ff fa 2c 6a 60 ff f0 ff fa 2c 6b 30 ff f0 ff fa 2c 66 08 ff f0") << QByteArray() << false
        << false << -1;
    // After 41, the pair ff ff is one data byte, so fd 2c behind it is data too. A parser that
    // took the second ff as a new start would report agreement here.
    QTest::newRow("data, a doubled 0xFF and a no-op are not commands")
        << QByteArray("41 ff ff fd 2c ff f1 42") << QByteArray() << false << false << -1;
    // The client has to go on skipping up to ff f0 after giving up on the content; otherwise the
    // offer of 03 behind it would be lost.
    QTest::newRow("an over-long subnegotiation is dropped, what follows is read")
        << QByteArray("ff fa 2c 65 " + QByteArray("00 ").repeated(80) + "ff f0 ff fb 03") << QByteArray("ff fd 03")
        << false << false << -1;
    // Two bytes instead of four are not padded to a rate of 9600; the rate stays unknown.
    QTest::newRow("a short rate confirmation is ignored")
        << QByteArray("ff fa 2c 65 25 80 ff f0") << QByteArray() << false << false << -1;
}

// Each row is fed whole and then byte by byte to a second client: a server's reply split
// over reads must be read the same.
void TestTelnetComPort::serverReplies()
{
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, answers);
    QFETCH(bool, agreed);
    QFETCH(bool, refused);
    QFETCH(int, baud);
    const Bytes in = tessara::test::hexBytes(received.constData());
    TelnetComPort whole;
    TelnetComPort pieces;
    // The returned bytes are not needed here, only the record of what was asked.
    whole.opening();
    pieces.opening();
    const Bytes wholeAnswers = whole.receive(in.data(), static_cast<int>(in.size()));
    Bytes pieceAnswers;
    // Single bytes split commands at every point, even between ff and its verb or inside a doubled
    // ff. The answers are joined because only their sequence has to match, not the call that
    // returns them.
    for (const std::uint8_t byte : in) {
        const Bytes answer = pieces.receive(&byte, 1);
        pieceAnswers.insert(pieceAnswers.end(), answer.begin(), answer.end());
    }
    for (const TelnetComPort* client : {&whole, &pieces}) {
        QCOMPARE(client->comPortAgreed(), agreed);
        QCOMPARE(client->comPortRefused(), refused);
        // No known rate is shown as -1, the value the rows use for it.
        QCOMPARE(client->baudRate().has_value() ? int(*client->baudRate()) : -1, baud);
    }
    QCOMPARE(toHex(wholeAnswers), answers);
    QCOMPARE(toHex(pieceAnswers), answers);
}

void TestTelnetComPort::networkAddresses_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("rfc2217");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("raw") << "socket://10.0.0.5:4001" << true << true << false << "10.0.0.5" << 4001;
    QTest::newRow("rfc2217 by name") << "rfc2217://rack-7.local:2000" << true << true << true << "rack-7.local" << 2000;
    QTest::newRow("IPv6") << "rfc2217://[fe80::1]:7000" << true << true << true << "fe80::1" << 7000;
    // Without brackets the colons of the address cannot be told from the one before the port. In
    // the row above, the brackets are removed from the host.
    QTest::newRow("IPv6 without brackets") << "socket://fe80::1:7000" << true << false << false << "" << 0;
    QTest::newRow("no port") << "socket://10.0.0.5" << true << false << false << "" << 0;
    // 0 and 65536 are the nearest values outside the valid ports, 1 to 65535.
    QTest::newRow("port 0") << "socket://10.0.0.5:0" << true << false << false << "" << 0;
    QTest::newRow("port too high") << "socket://10.0.0.5:65536" << true << false << false << "" << 0;
    QTest::newRow("port not a number") << "socket://10.0.0.5:40x1" << true << false << false << "" << 0;
    QTest::newRow("no host") << "rfc2217://:4001" << true << false << false << "" << 0;
    QTest::newRow("a path after the port") << "socket://host/x:4001" << true << false << false << "" << 0;
    QTest::newRow("a tty") << "/dev/ttyUSB0" << false << false << false << "" << 0;
    QTest::newRow("the virtual wall") << "virtual" << false << false << false << "" << 0;
    QTest::newRow("another scheme") << "telnet://host:23" << false << false << false << "" << 0;
}

void TestTelnetComPort::networkAddresses()
{
    QFETCH(QString, device);
    QFETCH(bool, network);
    QFETCH(bool, valid);
    const std::string name = device.toStdString();
    QCOMPARE(isNetworkDevice(name), network);
    const auto address = parseNetworkAddress(name);
    QCOMPARE(address.has_value(), valid);
    // Rows with an invalid address end here; their remaining columns are only fillers.
    if (!address)
        return;
    QFETCH(bool, rfc2217);
    QFETCH(QString, host);
    QFETCH(int, port);
    QCOMPARE(address->kind == NetworkAddress::Kind::Rfc2217, rfc2217);
    QCOMPARE(QString::fromStdString(address->host), host);
    QCOMPARE(address->port, port);
}

QTEST_GUILESS_MAIN(TestTelnetComPort)
#include "test_telnetcomport.moc"
