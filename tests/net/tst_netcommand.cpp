// The broker URL, the client id made from it, the password's sources, and
// the control commands a bench takes: what is accepted, and that everything
// else is refused with a reason fit to publish.

#include "net/ControlCommand.h"
#include "net/MqttUrl.h"

#include <QTemporaryDir>
#include <QTest>

using mqtt::ControlCommand;

class TestNetCommand : public QObject {
    Q_OBJECT

private slots:
    void urls_data();
    void urls();
    void clientIdsTellBenchesApart();
    void passwordFromFileOrEnvironment();
    void commands();
    void refusals_data();
    void refusals();
};

void TestNetCommand::urls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("want");   // tls user host port prefix, or the error's words
    QTest::newRow("plain") << "mqtt://broker/lab/bench1" << "0 - broker 1883 lab/bench1";
    QTest::newRow("tls, user, port") << "mqtts://ann@broker.lab:9999/b" << "1 ann broker.lab 9999 b";
    QTest::newRow("tls default port") << "mqtts://10.0.0.5/b" << "1 - 10.0.0.5 8883 b";
    QTest::newRow("ipv6") << "mqtt://[::1]:1884/x/y/z" << "0 - ::1 1884 x/y/z";
    QTest::newRow("password") << "mqtt://ann:secret@broker/b" << "no password in the URL";
    QTest::newRow("scheme") << "tcp://broker/b" << "mqtt://";
    QTest::newRow("no prefix") << "mqtt://broker" << "topic prefix";
    QTest::newRow("empty prefix") << "mqtt://broker/" << "topic prefix";
    QTest::newRow("wildcard") << "mqtt://broker/lab/+" << "wildcards";
    QTest::newRow("empty level") << "mqtt://broker/lab//b" << "empty level";
    QTest::newRow("port 0") << "mqtt://broker:0/b" << "1 to 65535";
    QTest::newRow("port 65536") << "mqtt://broker:65536/b" << "1 to 65535";
    QTest::newRow("no host") << "mqtt://:1883/b" << "no broker host";
    QTest::newRow("odd host") << "mqtt://bro ker/b" << "host name";
}

void TestNetCommand::urls()
{
    QFETCH(QString, url);
    QFETCH(QString, want);
    const mqtt::UrlParse p = mqtt::parseUrl(url);
    if (!p.endpoint) {
        QVERIFY2(p.error.contains(want), qPrintable(p.error));
        QVERIFY(!p.error.contains(QLatin1String("secret")));
        return;
    }
    const auto fields = [](const mqtt::Endpoint& e) {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(int(e.tls))
            .arg(e.user.isEmpty() ? QStringLiteral("-") : e.user, e.host)
            .arg(e.port)
            .arg(e.prefix);
    };
    QCOMPARE(fields(*p.endpoint), want);
    // Written out whole, the URL reads back as the same endpoint.
    const mqtt::UrlParse again = mqtt::parseUrl(mqtt::urlText(*p.endpoint, true));
    QVERIFY2(again.endpoint, qPrintable(again.error));
    QCOMPARE(fields(*again.endpoint), want);
}

void TestNetCommand::clientIdsTellBenchesApart()
{
    const QString a = mqtt::defaultClientId(QStringLiteral("zoltctl"), QStringLiteral("pc1"), QStringLiteral("lab/bench1"));
    QCOMPARE(a, QStringLiteral("zoltctl-pc1-lab-bench1"));
    // Cut to 64 characters, keeping the end where long prefixes differ.
    const QString longPrefix = QStringLiteral("building-7/floor-3/room-301/").repeated(4);
    const QString b1 = mqtt::defaultClientId(QStringLiteral("zoltctl"), QStringLiteral("pc1"), longPrefix + u'1');
    const QString b2 = mqtt::defaultClientId(QStringLiteral("zoltctl"), QStringLiteral("pc1"), longPrefix + u'2');
    QCOMPARE(b1.size(), 64);
    QVERIFY(b1 != b2);
}

void TestNetCommand::passwordFromFileOrEnvironment()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pw"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("from file\r\nsecond line\n");
    f.close();
    qputenv(mqtt::kPasswordVariable, "from env");
    QCOMPARE(mqtt::readPassword(path).password.value_or("none"), QByteArray("from file"));
    QCOMPARE(mqtt::readPassword({}).password.value_or("none"), QByteArray("from env"));
    qunsetenv(mqtt::kPasswordVariable);
    QVERIFY(!mqtt::readPassword({}).password);
    const mqtt::PasswordRead missing = mqtt::readPassword(dir.filePath(QStringLiteral("absent")));
    QVERIFY(!missing.password);
    QVERIFY(missing.error.contains(QLatin1String("absent")));
}

void TestNetCommand::commands()
{
    // Every output and the ends of the range; blanks around the value are fine.
    for (int channel = 0; channel < 4; ++channel) {
        for (const auto& [text, mv] : {std::pair{"0", 0}, {"4300", 4300}, {" 1500\n", 1500}, {"0042", 42}}) {
            const std::string topic = "set/dac/" + std::to_string(channel);
            const mqtt::ControlParse p = mqtt::parseControl(topic, text);
            QVERIFY2(p.command, p.error.c_str());
            QCOMPARE(*p.command, (ControlCommand{ControlCommand::Kind::AnalogOutput, channel, mv, false}));
            QCOMPARE(mqtt::commandTopic(*p.command), topic);
            QCOMPARE(mqtt::commandPayload(*p.command), std::to_string(mv));
        }
    }
    QCOMPARE(mqtt::parseControl("set/dout", "on").command->high, true);
    QCOMPARE(mqtt::parseControl("set/dout", "off\n").command->high, false);
}

void TestNetCommand::refusals_data()
{
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("says");
    QTest::newRow("letters") << QByteArray("set/dac/2") << QByteArray("abc") << "not a whole number";
    QTest::newRow("above") << QByteArray("set/dac/2") << QByteArray("5000") << "above";
    QTest::newRow("4301") << QByteArray("set/dac/2") << QByteArray("4301") << "above";
    QTest::newRow("negative") << QByteArray("set/dac/2") << QByteArray("-1") << "not a whole number";
    QTest::newRow("decimal") << QByteArray("set/dac/2") << QByteArray("1.5") << "not a whole number";
    QTest::newRow("empty") << QByteArray("set/dac/2") << QByteArray("") << "needs millivolts";
    QTest::newRow("10 kB") << QByteArray("set/dac/2") << QByteArray(10240, '1') << "10240 bytes";
    QTest::newRow("channel 9") << QByteArray("set/dac/9") << QByteArray("100") << "no analog output 9";
    QTest::newRow("channel 4") << QByteArray("set/dac/4") << QByteArray("100") << "no analog output 4";
    QTest::newRow("channel 02") << QByteArray("set/dac/02") << QByteArray("100") << "no analog output";
    QTest::newRow("no channel") << QByteArray("set/dac/") << QByteArray("100") << "no analog output";
    QTest::newRow("dout level") << QByteArray("set/dout") << QByteArray("1") << "on or off";
    QTest::newRow("dout case") << QByteArray("set/dout") << QByteArray("ON") << "on or off";
    QTest::newRow("other topic") << QByteArray("set/adc/1") << QByteArray("1") << "unknown command";
    QTest::newRow("binary") << QByteArray("set/dout") << QByteArray("o\0n\"\x7f", 5) << "on or off";
}

void TestNetCommand::refusals()
{
    QFETCH(QByteArray, topic);
    QFETCH(QByteArray, payload);
    QFETCH(QString, says);
    const mqtt::ControlParse p = mqtt::parseControl(std::string_view(topic.constData(), std::size_t(topic.size())),
                                                    std::string_view(payload.constData(), std::size_t(payload.size())));
    QVERIFY(!p.command);
    QVERIFY2(QString::fromStdString(p.error).contains(says), p.error.c_str());
    // Fit to publish: short, printable, and no raw payload bytes.
    QVERIFY(p.error.size() <= mqtt::kMaxReasonBytes);
    for (char c : p.error)
        QVERIFY2(c >= 0x20 && c < 0x7f, p.error.c_str());
}

QTEST_GUILESS_MAIN(TestNetCommand)
#include "tst_netcommand.moc"
