#pragma once

#include "archive/ArchiveSection.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "core/ErrorReport.h"
#include "database/RecordingsDb.h"
#include "settings/SettingsStore.h"
#include "tests/support/DbFixture.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>

// The archive page as the main window builds it, on the suite's database
// server, for the tests that click through it. Header only: its users link
// the archive library.
class ArchivePage
{
public:
    // From the test's init(): the settings (a search remembers its inputs
    // there, the player its volume and speed) in settingsFile, never the
    // user's own, and the error reports caught instead of shown.
    void begin(const QString &settingsFile)
    {
        SettingsStore::setLocationOverride(SettingsStore::Key::Main, settingsFile);
        messages.clear();
        severities.clear();
        ErrorReport::setPresenter([this](const QString &m, ErrorReport::Severity severity) {
            messages << m;
            severities << severity;
        });
    }

    // A new window with the section in it, the path editor holding
    // recordings, connected and searching the seed's days (13 to 16 May
    // 2012). False when it does not connect.
    bool build(const QString &recordings)
    {
        window = std::make_unique<QWidget>();
        auto *path = new QLineEdit(recordings, window.get());
        section = new ArchiveSection(window.get(), window.get());
        section->setPathSource([path] { return path->text(); });
        DbFixture::aim(*section);
        if (!connect(*section))
            return false;
        section->setSearchDates(QDate(2012, 5, 13), QDate(2012, 5, 16));
        return true;
    }

    // The section's start-up connection, waited for; *logLine gets the
    // event log's line of a failure.
    static bool connect(ArchiveSection &archive, QString *logLine = nullptr)
    {
        std::optional<bool> connected;
        QString line;
        archive.connectDatabase(&archive, [&](bool ok, const QString &l) {
            connected = ok;
            line = l;
        });
        if (!QTest::qWaitFor([&] { return connected.has_value(); }, 60000))
            return false;
        if (logLine)
            *logLine = line;
        return *connected;
    }

    // From the test's cleanup().
    void end()
    {
        window.reset();
        section = nullptr;
        m_fixtureDb.reset();
        ErrorReport::setPresenter({});
    }

    // A connection of the test's own to the fixture, on the test's thread,
    // for statements beside the page's.
    RecordingsDb &fixtureDb()
    {
        if (!m_fixtureDb) {
            m_fixtureDb = std::make_unique<RecordingsDb>(QStringLiteral("archive-page-fixture"));
            DbFixture::aim(*m_fixtureDb);
        }
        return *m_fixtureDb;
    }

    // Waits until the page's search, or comment update and refresh, has ended.
    bool waitForSearch() const
    {
        return QTest::qWaitFor([this] { return !section->searchPage()->isBusy(); }, 60000);
    }

    template<typename W> W *child(const char *name) const
    {
        return section->page()->findChild<W *>(QLatin1String(name));
    }

    // A search of the kind (cbSelcRelat's index) for value, by the button,
    // waited for until its list is complete.
    void search(int kind, const QString &value = {})
    {
        startSearch(kind, value);
        QVERIFY(waitForSearch());
    }
    // The same without the wait.
    void startSearch(int kind, const QString &value = {})
    {
        child<QComboBox>("cbSelcRelat")->setCurrentIndex(kind);
        child<QLineEdit>("edVariavel")->setText(value);
        QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
    }

    // Makes the listed recording of that id the current row.
    void selectId(int id)
    {
        RecordingsModel *model = section->searchPage()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->value(r, QStringLiteral("id")).toInt() == id) {
                section->searchPage()->setCurrentRow(r);
                return;
            }
        }
        QFAIL("id not in the list");
    }

    // Stores path as the file of the recording of that id; a test that
    // changes a seed row puts it back.
    void storePath(int id, const QString &path)
    {
        fixtureDb().exec(QStringLiteral("UPDATE registro SET path=:p WHERE id=:id"),
                         { { QStringLiteral("p"), path }, { QStringLiteral("id"), id } });
    }

    std::unique_ptr<QWidget> window;
    ArchiveSection *section = nullptr;
    QStringList messages;
    QList<ErrorReport::Severity> severities;

private:
    std::unique_ptr<RecordingsDb> m_fixtureDb;
};
