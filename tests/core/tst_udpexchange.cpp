// The one UDP exchange of the status poll, the listen requests and the chat
// sends, against a peer socket of the test's own on 127.0.0.1; 127.0.0.2 is
// a foreign host that answers too.
#include "core/UdpExchange.h"
#include "tests/support/DeadProxy.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

namespace {

// The two ways a reply is taken: the status poll's and the listen request's.
enum class Taking { Poll, Control };

// How the peer answers each datagram.
// The foreign ones send from 127.0.0.2 to the requester's port: alone, or
// just before the peer's own reply (a short datagram or one over any limit).
enum class Answering {
    // Records each datagram but never answers, so requests end with NoReply after the wait.
    Silent,
    AtOnce,
    // Answers only after kLateMs, which is longer than either wait, so the reply must be dropped.
    AfterTheWait,
    // The reply comes from m_other: same host, another port, and it is still taken.
    FromAnotherPort,
    ForeignOnly,
    ForeignFirst,
    ForeignLargeFirst,
};

// The waits are longer than the callers' so that a loaded machine still
// answers within them; only the silent cases wait them out.
UdpExchange::Rules rulesFor(Taking taking)
{
    // The poll leaves every other rule at its default. The data rows show what follows: an
    // oversized reply fails as TooLarge and an empty one fails as Empty.
    if (taking == Taking::Poll)
        return { .waitMs = 250, .maxReply = 8192 };
    // truncateOversized cuts an 8195-byte reply to its first 8192 bytes; acceptEmpty lets an empty
    // reply succeed; with endOnSocketError the refused write reports SocketError instead of
    // NotSent.
    return { .waitMs = 400,
             .maxReply = 8192,
             .truncateOversized = true,
             .acceptEmpty = true,
             .endOnSocketError = true };
}

// 700 ms is longer than the control wait of 400 ms and the poll wait of 250 ms.
constexpr int kLateMs = 700; // past either wait

// Records what it is sent and answers each datagram once.
class Peer final : public QObject
{
public:
    Peer()
    {
        // The peer is the recorder: a proxy the test sets is not its own.
        m_socket.setProxy(QNetworkProxy::NoProxy);
        m_other.setProxy(QNetworkProxy::NoProxy);
        QVERIFY(m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QVERIFY(m_other.bind(QHostAddress(QHostAddress::LocalHost), 0));
        m_foreign.setProxy(QNetworkProxy::NoProxy);
        QVERIFY(m_foreign.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        // Drains every pending datagram. Each one is recorded before any answer, so a Silent peer
        // still shows what it was sent.
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket.receiveDatagram();
                received.append(datagram.data());
                senders.append(datagram.senderPort());
                if (answering == Answering::Silent)
                    continue;
                if (answering == Answering::ForeignOnly || answering == Answering::ForeignFirst
                    || answering == Answering::ForeignLargeFirst) {
                    // The foreign datagram goes to the requester's own address and port, so the
                    // exchange's socket really receives it from a second host.
                    const QByteArray foreign = answering == Answering::ForeignLargeFirst
                        ? QByteArray(9000, 'F')
                        : QByteArray("FALSA");
                    // Sent at once, so it arrives ahead of the peer's reply, which waits for the
                    // event loop.
                    m_foreign.writeDatagram(foreign, datagram.senderAddress(),
                                            datagram.senderPort());
                    if (answering == Answering::ForeignOnly)
                        continue;
                }
                // Even with a zero delay the reply leaves from the event loop after this handler.
                // The captured datagram keeps the sender's address and port, and answering is read
                // when the timer fires.
                QTimer::singleShot(
                    answering == Answering::AfterTheWait ? kLateMs : 0, this, [this, datagram] {
                        (answering == Answering::FromAnotherPort ? m_other : m_socket)
                            .writeDatagram(answer, datagram.senderAddress(), datagram.senderPort());
                    });
            }
        });
    }
    // The port that requests are aimed at.
    quint16 port() const { return m_socket.localPort(); }
    // Sends an unasked-for datagram, used to reach the socket of a request that has already ended.
    void sendTo(quint16 port, const QByteArray &text)
    {
        m_socket.writeDatagram(text, QHostAddress(QHostAddress::LocalHost), port);
    }

    // Set by each test before it makes a request.
    Answering answering = Answering::Silent;
    QByteArray answer;
    QList<QByteArray> received;
    QList<quint16> senders;

private:
    QUdpSocket m_socket;
    QUdpSocket m_other;
    QUdpSocket m_foreign;
};

// Like the host lookup's record, plus the result and the time from just before the request call
// until the callback.
struct Outcome
{
    int calls = 0;
    bool beforeReturn = false;
    UdpExchange::Result result;
    qint64 elapsedMs = 0;
};

} // namespace

Q_DECLARE_METATYPE(Taking)
Q_DECLARE_METATYPE(Answering)

class TestUdpExchange final : public QObject
{
    Q_OBJECT

private:
    // Starts a request and waits for its end (at most five seconds), then a
    // little longer for anything that should not come.
    static Outcome request(UdpExchange &exchange, const QString &host, int port,
                           const QByteArray &message, int settleMs = 50)
    {
        Outcome outcome;
        bool returned = false;
        QElapsedTimer clock;
        clock.start();
        // request returns false when it refuses to start; its callback then never runs and calls
        // stays 0.
        const bool started
            = exchange.request(host, port, message, [&](const UdpExchange::Result &result) {
                  ++outcome.calls;
                  outcome.beforeReturn = !returned;
                  outcome.result = result;
                  outcome.elapsedMs = clock.elapsed();
              });
        returned = true;
        if (!started)
            return outcome;
        // On a timeout calls is still 0, and the caller's QCOMPARE of calls fails.
        if (!QTest::qWaitFor([&] { return outcome.calls > 0; }, 5000))
            return outcome;
        // The settle wait lets a second, wrong callback show up as calls == 2.
        QTest::qWait(settleMs);
        return outcome;
    }

private Q_SLOTS:
    // Every row is added twice, once per Taking, with the name prefixed by "poll: " or "control:
    // ".
    void requests_data()
    {
        QTest::addColumn<Taking>("taking");
        QTest::addColumn<QString>("host");
        // A port of -1 is replaced by peer.port() when the request is made.
        QTest::addColumn<int>("port"); // -1: the peer's
        QTest::addColumn<Answering>("answering");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<UdpExchange::Failure>("failure");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("atOnce");

        using F = UdpExchange::Failure;
        using A = Answering;
        const QString local = QStringLiteral("127.0.0.1");
        const QByteArray status = "STATUS";
        // Exactly maxReply bytes, which both rule sets accept in full.
        const QByteArray largest(8192, 'L');
        // 8195 bytes: the poll fails with TooLarge and no reply, while control keeps the first
        // 8192 bytes.
        const QByteArray over = QByteArray(8192, 'O') + "XYZ";
        // 70000 bytes is more than the 16-bit UDP length field can describe, so the write itself
        // fails.
        const QByteArray tooLong(70000, 'T'); // no UDP datagram holds it
        for (Taking taking : { Taking::Poll, Taking::Control }) {
            const bool poll = taking == Taking::Poll;
            const QByteArray who = poll ? "poll: " : "control: ";
            // Returns the new row so the remaining columns can be streamed onto it.
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow((who + name).constData()) << taking;
            };
            row("reply") << local << -1 << A::AtOnce << QByteArray("ABC") << status << F::None
                         << QByteArray("ABC") << false;
            row("reply by name") << QStringLiteral("localhost") << -1 << A::AtOnce
                                 << QByteArray("ABC") << status << F::None << QByteArray("ABC")
                                 << false;
            row("largest reply") << local << -1 << A::AtOnce << largest << status << F::None
                                 << largest << false;
            row("oversized reply")
                << local << -1 << A::AtOnce << over << status << (poll ? F::TooLarge : F::None)
                << (poll ? QByteArray() : over.left(8192)) << false;
            row("empty reply") << local << -1 << A::AtOnce << QByteArray("") << status
                               << (poll ? F::Empty : F::None) << QByteArray() << false;
            // The recorder may answer from another port of its own.
            row("reply from another port")
                << local << -1 << A::FromAnotherPort << QByteArray("OUTRO") << status << F::None
                << QByteArray("OUTRO") << false;
            // Only the host asked answers: another's datagram, even one that
            // comes first or is too large, is passed over.
            row("foreign reply first") << local << -1 << A::ForeignFirst << QByteArray("ABC")
                                       << status << F::None << QByteArray("ABC") << false;
            row("large foreign reply first")
                << local << -1 << A::ForeignLargeFirst << QByteArray("ABC") << status << F::None
                << QByteArray("ABC") << false;
            row("foreign reply by name")
                << QStringLiteral("localhost") << -1 << A::ForeignFirst << QByteArray("ABC")
                << status << F::None << QByteArray("ABC") << false;
            row("foreign reply only") << local << -1 << A::ForeignOnly << QByteArray() << status
                                      << F::NoReply << QByteArray() << false;
            row("no reply") << local << -1 << A::Silent << QByteArray() << status << F::NoReply
                            << QByteArray() << false;
            row("reply after the wait") << local << -1 << A::AfterTheWait << QByteArray("TARDE")
                                        << status << F::NoReply << QByteArray() << false;
            row("name that does not resolve")
                << QStringLiteral("nao-existe.invalid") << -1 << A::AtOnce << QByteArray("X")
                << status << F::NoAddress << QByteArray() << false;
            // The listen request hears of a failed send only from the event
            // loop, unless the socket itself reported it.
            row("port zero") << local << 0 << A::AtOnce << QByteArray("X") << status << F::BadPort
                             << QByteArray() << poll;
            // Both sets report synchronously; endOnSocketError makes control call it SocketError
            // while the poll calls it NotSent.
            row("write refused") << local << -1 << A::AtOnce << QByteArray("X") << tooLong
                                 << (poll ? F::NotSent : F::SocketError) << QByteArray() << true;
        }
    }

    void requests()
    {
        QFETCH(Taking, taking);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(Answering, answering);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, message);
        QFETCH(UdpExchange::Failure, failure);
        QFETCH(QByteArray, reply);
        QFETCH(bool, atOnce);

        Peer peer;
        peer.answering = answering;
        peer.answer = answer;
        UdpExchange exchange;
        exchange.setRules(rulesFor(taking));
        // Long enough for a late answer to arrive, and be ignored.
        const int settleMs = answering == Answering::AfterTheWait ? kLateMs : 50;

        const Outcome outcome
            = request(exchange, host, port < 0 ? peer.port() : port, message, settleMs);

        // Exactly one callback, including for rows whose late reply arrived during the settle
        // wait.
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.result.failure, failure);
        QCOMPARE(outcome.result.ok(), failure == UdpExchange::Failure::None);
        QCOMPARE(outcome.result.reply, reply);
        QCOMPARE(outcome.beforeReturn, atOnce);
        QVERIFY(!exchange.isRunning());
        // These failures all happen after the datagram went out, so the peer must hold exactly the
        // message; every other failure means nothing was sent.
        const bool reached = failure == UdpExchange::Failure::None
            || failure == UdpExchange::Failure::NoReply || failure == UdpExchange::Failure::Empty
            || failure == UdpExchange::Failure::TooLarge;
        QCOMPARE(peer.received, reached ? QList<QByteArray> { message } : QList<QByteArray>());
        // The lower bound is 90 % of the wait: 225 ms for the poll and 360 ms for control.
        if (failure == UdpExchange::Failure::NoReply) {
            // A coarse timer may fire up to 5 % early.
            QVERIFY2(outcome.elapsedMs >= rulesFor(taking).waitMs * 9 / 10,
                     qPrintable(QString::number(outcome.elapsedMs)));
        }
        const bool socketFailed = failure == UdpExchange::Failure::NotSent
            || failure == UdpExchange::Failure::SocketError;
        // Socket error text is present exactly for the two write failures.
        QCOMPARE(outcome.result.socketError.isEmpty(), !socketFailed);
        QCOMPARE(outcome.result.address,
                 failure == UdpExchange::Failure::NoAddress
                     ? QHostAddress()
                     : QHostAddress(QHostAddress::LocalHost));
    }

    // Each request has a socket of its own: a reply that comes after its
    // request ended is never taken for the next one's.
    void lateReplyNeverAnswersTheNextRequest()
    {
        // The first request gets no reply; the peer then writes "VELHA" to that request's old
        // port, and the second request must still get only "NOVA".
        Peer peer;
        UdpExchange exchange;
        exchange.setRules(rulesFor(Taking::Poll));
        const QString local = QStringLiteral("127.0.0.1");
        QCOMPARE(request(exchange, local, peer.port(), "STATUS").result.failure,
                 UdpExchange::Failure::NoReply);
        // One datagram was received, so senders holds the first request's source port.
        QCOMPARE(peer.senders.size(), 1);
        peer.sendTo(peer.senders.constFirst(), "VELHA");
        peer.answering = Answering::AtOnce;
        peer.answer = "NOVA";
        const Outcome second = request(exchange, local, peer.port(), "STATUS");
        QCOMPARE(second.result.failure, UdpExchange::Failure::None);
        QCOMPARE(second.result.reply, QByteArray("NOVA"));
    }

    // One request at a time; the next may start from the end of the last.
    void oneRequestAtATime()
    {
        Peer peer;
        peer.answering = Answering::AtOnce;
        peer.answer = "OK";
        UdpExchange exchange;
        exchange.setRules(rulesFor(Taking::Control));
        const QString local = QStringLiteral("127.0.0.1");
        QList<QByteArray> replies;
        bool refusedRan = false;
        // The first callback finds the exchange already idle and starts the second request from
        // inside itself.
        QVERIFY(exchange.request(local, peer.port(), "UM", [&](const UdpExchange::Result &r) {
            replies.append(r.reply);
            QVERIFY(!exchange.isRunning());
            QVERIFY(
                exchange.request(local, peer.port(), "DOIS",
                                 [&](const UdpExchange::Result &r2) { replies.append(r2.reply); }));
        }));
        QVERIFY(exchange.isRunning());
        // A request made while another is running is refused: it returns false and its callback
        // never runs.
        QVERIFY(!exchange.request(local, peer.port(), "NAO",
                                  [&](const UdpExchange::Result &) { refusedRan = true; }));
        QTRY_COMPARE(replies, (QList<QByteArray> { "OK", "OK" }));
        // "NAO" was never sent.
        QCOMPARE(peer.received, (QList<QByteArray> { "UM", "DOIS" }));
        QVERIFY(!refusedRan);

        // A cancelled request never answers, and the next one runs.
        peer.answering = Answering::Silent;
        bool cancelledRan = false;
        // The silent peer keeps this request running until cancel, which makes the exchange idle
        // at once.
        QVERIFY(exchange.request(QStringLiteral("localhost"), peer.port(), "TRES",
                                 [&](const UdpExchange::Result &) { cancelledRan = true; }));
        exchange.cancel();
        QVERIFY(!exchange.isRunning());
        peer.answering = Answering::AtOnce;
        peer.answer = "QUATRO";
        const Outcome next = request(exchange, local, peer.port(), "QUATRO");
        QCOMPARE(next.result.reply, QByteArray("QUATRO"));
        // Leaves time for any late callback of the cancelled request to show up.
        QTest::qWait(300);
        QVERIFY(!cancelledRan);
    }

    // atOnce is true for address literals and false for names; the empty host also answers from
    // the event loop, with NoAddress.
    void sendOnly_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // -1: the peer's
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<UdpExchange::Failure>("failure");
        QTest::addColumn<bool>("atOnce");
        using F = UdpExchange::Failure;
        const QString local = QStringLiteral("127.0.0.1");
        QTest::newRow("address") << local << -1 << QByteArray("OI") << F::None << true;
        QTest::newRow("name") << QStringLiteral("localhost") << -1 << QByteArray("OI") << F::None
                              << false;
        QTest::newRow("port zero") << local << 0 << QByteArray("OI") << F::BadPort << true;
        // 70000 would wrap to 4464 in 16 bits.
        QTest::newRow("port beyond UDP")
            << local << 70000 << QByteArray("OI") << F::BadPort << true;
        QTest::newRow("write refused")
            << local << -1 << QByteArray(70000, 'T') << F::NotSent << true;
        QTest::newRow("name that does not resolve") << QStringLiteral("nao-existe.invalid") << -1
                                                    << QByteArray("OI") << F::NoAddress << false;
        QTest::newRow("no host") << QString() << -1 << QByteArray("OI") << F::NoAddress << false;
    }

    // The peer answers, yet a send-only result never carries a reply.
    void sendOnly()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QByteArray, message);
        QFETCH(UdpExchange::Failure, failure);
        QFETCH(bool, atOnce);
        Peer peer;
        peer.answering = Answering::AtOnce;
        peer.answer = "IGNORADA";
        UdpExchange exchange;
        Outcome outcome;
        bool returned = false;
        exchange.sendOnly(host, port < 0 ? peer.port() : port, message,
                          [&](const UdpExchange::Result &result) {
                              ++outcome.calls;
                              outcome.beforeReturn = !returned;
                              outcome.result = result;
                          });
        returned = true;
        QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 5000);
        QCOMPARE(outcome.result.failure, failure);
        QCOMPARE(outcome.beforeReturn, atOnce);
        // Only NotSent carries socket error text here.
        QCOMPARE(outcome.result.socketError.isEmpty(), failure != UdpExchange::Failure::NotSent);
        const bool sent = failure == UdpExchange::Failure::None;
        if (sent)
            QTRY_COMPARE(peer.received, QList<QByteArray> { message });
        // After 50 ms more there is still one callback, and the peer has received the message only
        // when the send succeeded.
        QTest::qWait(50);
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(peer.received.size(), sent ? 1 : 0);
        QVERIFY(outcome.result.reply.isEmpty());
    }

    // The chat's sends share one socket until close; a send after it opens
    // it again.
    void sendOnlyKeepsOneSocket()
    {
        // Two sends before close come from one source port; the send after close must still
        // arrive, and no result may be a failure.
        Peer peer;
        UdpExchange exchange;
        const QString local = QStringLiteral("127.0.0.1");
        int failures = 0;
        const auto count = [&](const UdpExchange::Result &result) {
            failures += !result.ok();
        };
        exchange.sendOnly(local, peer.port(), "UM", count);
        exchange.sendOnly(local, peer.port(), "DOIS", count);
        QTRY_COMPARE(peer.senders.size(), 2);
        // The same source port for both sends shows that they used one socket.
        QCOMPARE(peer.senders.at(0), peer.senders.at(1));
        exchange.close();
        exchange.sendOnly(local, peer.port(), "TRES", count);
        QTRY_COMPARE(peer.received, (QList<QByteArray> { "UM", "DOIS", "TRES" }));
        QCOMPARE(failures, 0);
    }

    // A proxy set for the whole application, as a desktop's proxy settings
    // may set one, never carries the datagrams: requests and sends go
    // straight to the peer. Nothing listens at the proxy's address.
    void datagramsBypassAProxy()
    {
        // Held until the test ends, so it covers both request kinds and the chat send.
        const TestSupport::DeadProxy proxy;
        Peer peer;
        peer.answering = Answering::AtOnce;
        peer.answer = "DIRETO";
        const QString local = QStringLiteral("127.0.0.1");
        for (Taking taking : { Taking::Poll, Taking::Control }) {
            // A fresh exchange for each kind of taking.
            UdpExchange exchange;
            exchange.setRules(rulesFor(taking));
            const Outcome outcome = request(exchange, local, peer.port(), "STATUS");
            QCOMPARE(outcome.result.failure, UdpExchange::Failure::None);
            QCOMPARE(outcome.result.reply, QByteArray("DIRETO"));
        }
        UdpExchange chat;
        // Starts at a value that a successful send never reports, so the QTRY below waits for the
        // real callback.
        UdpExchange::Failure sent = UdpExchange::Failure::NoReply;
        chat.sendOnly(local, peer.port(), "OI",
                      [&](const UdpExchange::Result &result) { sent = result.failure; });
        QTRY_COMPARE(sent, UdpExchange::Failure::None);
        // The peer got both requests and the send, in order, directly.
        QTRY_COMPARE(peer.received, (QList<QByteArray> { "STATUS", "STATUS", "OI" }));
    }
};

QTEST_GUILESS_MAIN(TestUdpExchange)
#include "tst_udpexchange.moc"
