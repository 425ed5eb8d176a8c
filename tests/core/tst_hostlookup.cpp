// The one host lookup of every UDP sender: address literals, names from
// /etc/hosts, names that do not resolve, and requests that end early.
#include "core/HostLookup.h"

#include <QSignalSpy>
#include <QTest>
#include <optional>

class TestHostLookup final : public QObject
{
    Q_OBJECT

private:
    // What one resolve call saw: whether the callback ran within the wait, whether it ran before
    // lookup.resolve returned, the address it was given and how many times it ran.
    struct Answer
    {
        bool answered = false;
        bool beforeReturn = false;
        QHostAddress address;
        int calls = 0;
    };
    // Resolves host and waits for the answer (at most five seconds).
    static Answer resolve(HostLookup &lookup, const QString &host)
    {
        Answer answer;
        // Stays false until lookup.resolve returns, so a callback that runs inside that call
        // records beforeReturn as true.
        bool returned = false;
        lookup.resolve(host, [&](const QHostAddress &address) {
            answer.answered = true;
            answer.beforeReturn = !returned;
            answer.address = address;
            ++answer.calls;
        });
        returned = true;
        // Replaces answered with qWaitFor's outcome: true once the callback has run, false if five
        // seconds pass without it.
        answer.answered = QTest::qWaitFor([&] { return answer.answered; }, 5000);
        return answer;
    }

private Q_SLOTS:
    // atOnce is true only for address literals, which are answered inside resolve; every name,
    // including the empty and malformed ones, is answered later from the event loop.
    void hosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("IPv4 literal")
            << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1") << true;
        QTest::newRow("literal with blanks")
            << QStringLiteral(" 10.1.2.3 ") << QStringLiteral("10.1.2.3") << true;
        QTest::newRow("IPv6 literal") << QStringLiteral("::1") << QStringLiteral("::1") << true;
        // A name from /etc/hosts, in any letter case: IPv4 is preferred.
        QTest::newRow("host name in capitals")
            << QStringLiteral("LOCALHOST") << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("localhost")
            << QStringLiteral("localhost") << QStringLiteral("127.0.0.1") << false;
        // An empty expected address means the callback got a null QHostAddress.
        QTest::newRow("name that does not resolve")
            << QStringLiteral("nao-existe.invalid") << QString() << false;
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("not a name") << QStringLiteral("servidor..") << QString() << false;
    }
    void hosts()
    {
        QFETCH(QString, host);
        QFETCH(QString, address);
        QFETCH(bool, atOnce);
        HostLookup lookup;
        const Answer answer = resolve(lookup, host);
        QVERIFY(answer.answered);
        QCOMPARE(answer.calls, 1);
        QCOMPARE(answer.beforeReturn, atOnce);
        // A null address is turned into an empty string so the failing rows compare against their
        // empty column.
        QCOMPARE(answer.address.isNull() ? QString() : answer.address.toString(), address);
        QVERIFY(!lookup.isWaiting());
        // Nothing more arrives later.
        QTest::qWait(20);
        // Still one call after the extra 20 ms: the callback runs once per request.
        QCOMPARE(answer.calls, 1);
    }

    // A name lookup is still waiting when a literal is asked for; the first callback must then
    // have run with a null address, and the second gets its literal.
    void newRequestEndsTheWaitingOne()
    {
        HostLookup lookup;
        std::optional<QHostAddress> first;
        lookup.resolve(QStringLiteral("localhost"),
                       [&](const QHostAddress &address) { first = address; });
        // Unlike a literal, a name is still waiting when resolve returns.
        QVERIFY(lookup.isWaiting());
        const Answer second = resolve(lookup, QStringLiteral("127.0.0.2"));
        QVERIFY(first.has_value());
        QVERIFY(first->isNull());
        QCOMPARE(second.address, QHostAddress(QStringLiteral("127.0.0.2")));
    }

    // After cancel, and after the object is deleted, the callback for a pending name never runs;
    // each 200 ms wait leaves the resolver time to answer.
    void cancelledOrDestroyedNeverAnswers()
    {
        int calls = 0;
        {
            HostLookup lookup;
            lookup.resolve(QStringLiteral("localhost"), [&](const QHostAddress &) { ++calls; });
            lookup.cancel();
            QVERIFY(!lookup.isWaiting());
            QTest::qWait(200);
        }
        {
            // Allocated on the heap so that it can be deleted while its name lookup is still
            // waiting.
            auto *lookup = new HostLookup;
            lookup->resolve(QStringLiteral("localhost"), [&](const QHostAddress &) { ++calls; });
            delete lookup;
            // The resolver's answer arrives for an object that is gone.
            QTest::qWait(200);
        }
        QCOMPARE(calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestHostLookup)
#include "tst_hostlookup.moc"
