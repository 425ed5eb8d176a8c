/*
 * Checks the optional TLS settings TLSBD and TLSCABD at start-up. Each data row writes a complete
 * demo store, adds or leaves out the two values through a raw QSettings on the same ini file, and
 * runs FormCreate, which must still reach step 16 with no error report. After the log is released,
 * the first log line, the TLS check box and the CA editor are compared with the row, and the file
 * is read again to see that start-up added nothing to it.
 */
#include "app/EventLog.h"
#include "app/MainFormRemoteClient.h"
#include "core/ErrorReport.h"
#include "listen/ListeningSection.h"
#include "monitor/TDM.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/DemoStore.h"
#include "tests/support/Ports.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using TestSupport::freePort;

namespace {

// The database failure line. Rows with TLS on expect a reason appended to it after a space.
const QString kFailed
    = QStringLiteral("Erro ao conectar ao banco de dados, verifique as configurações.");

} // namespace

// The optional TLS values at start-up: read after the fixed sequence, never
// ending it, shown on the settings page, and giving the reason of a refused
// connection in the event log only when TLS is on.
class TstStartupTls : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_store;
    QStringList m_errors;

    // Demo defaults only, with no TLS value; optionalValues adds those afterwards.
    void writeCompleteStore() { DemoStore().write(); }

private Q_SLOTS:
    void init()
    {
        // Names the file after the row's data tag with spaces removed, so each row reads its own
        // store; "True, missing CA" becomes "True,missingCA.ini".
        m_store
            = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '))
                             + QStringLiteral(".ini"));
        SettingsStore::setLocationOverride(SettingsStore::Key::Main, m_store);
        m_errors.clear();
        ErrorReport::setPresenter([this](const QString &m) { m_errors << m; });
    }

    void optionalValues_data()
    {
        QTest::addColumn<QVariant>("tlsbd"); // invalid: absent
        QTest::addColumn<QString>("tlscabd");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("logLine"); // a trailing '*' stands for the driver's reason

        // Absent, empty and "False" all leave TLS off, and the failure line then carries no
        // reason, even when a CA path is set.
        QTest::newRow("absent") << QVariant() << QString() << false << kFailed;
        QTest::newRow("empty") << QVariant(QString()) << QString() << false << kFailed;
        QTest::newRow("False with a CA") << QVariant(QStringLiteral("False"))
                                         << QStringLiteral("/nowhere/ca.pem") << false << kFailed;
        // With TLS on and a CA file that does not exist, the reason names that path.
        QTest::newRow("True, missing CA")
            << QVariant(QStringLiteral("True")) << QStringLiteral("/nowhere/ca.pem") << true
            << kFailed + QStringLiteral(" O certificado CA não existe: /nowhere/ca.pem");
        QTest::newRow("True, server down") << QVariant(QStringLiteral("True")) << QString() << true
                                           << kFailed + QStringLiteral(" *");
        QTest::newRow("not a Boolean") << QVariant(QStringLiteral("sim")) << QString() << true
                                       << kFailed + QStringLiteral(" *");
        QTest::newRow("not text") << QVariant(
            QStringList { QStringLiteral("a"), QStringLiteral("b") })
                                  << QString() << true << kFailed + QStringLiteral(" *");
    }

    void optionalValues()
    {
        QFETCH(QVariant, tlsbd);
        QFETCH(QString, tlscabd);
        QFETCH(bool, on);
        QFETCH(QString, logLine);
        writeCompleteStore();
        {
            QSettings raw(m_store, QSettings::IniFormat);
            // An invalid variant means the row leaves TLSBD out of the file entirely.
            if (tlsbd.isValid())
                raw.setValue(QStringLiteral("TLSBD"), tlsbd);
            if (!tlscabd.isEmpty())
                raw.setValue(QStringLiteral("TLSCABD"), tlscabd);
        }
        TDM dm;
        TMainFormRemoteClient w(&dm);
        w.listening()->setAudioPorts(freePort(), freePort());
        // The TLS values do not end the sequence: every row, including the non-boolean ones,
        // reaches step 16.
        QCOMPARE(w.FormCreate(), 16);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));

        QTRY_VERIFY_WITH_TIMEOUT(!w.eventLog()->isHeld(), 30000);
        const QString line = w.eventLog()->messages().value(0);
        if (logLine.endsWith(QLatin1Char('*'))) {
            // For '*' rows the line must start with the expected text and be longer than it, so
            // some reason followed.
            QVERIFY2(line.startsWith(logLine.chopped(1)), qPrintable(line));
            QVERIFY2(line.size() > logLine.size(), qPrintable(line));
        } else {
            QCOMPARE(line, logLine);
        }

        SettingsPage *page = w.settingsPage();
        // Rows marked on expect the check box checked, "sim" and the list value included.
        QCOMPARE(page->cbTLSBD()->isChecked(), on);
        QCOMPARE(page->editor(QStringLiteral("edTLSCABD"))->text(), tlscabd);
        // Reading them wrote nothing: an absent value stays absent.
        const QSettings raw(m_store, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("TLSBD")), tlsbd);
        QCOMPARE(raw.contains(QStringLiteral("TLSCABD")), !tlscabd.isEmpty());
    }
};

QTEST_MAIN(TstStartupTls)
#include "tst_startup_tls.moc"
