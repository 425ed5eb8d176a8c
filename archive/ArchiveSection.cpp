/*
 * Builds the archive part of the main window and keeps its pieces in step. It owns the recordings
 * database object and builds the search page on it; m_db is declared before m_searchPage, so the
 * database object exists when the page receives its pointer. Every change to the database settings
 * made here is pushed at once to the worker that runs the archive's statements. close() drops the
 * connection, and the destructor closes the result list.
 */
#include "archive/ArchiveSection.h"

#include "archive/RecordingsModel.h"
#include "archive/SearchMemory.h"
#include "archive/SearchPage.h"
#include "core/VorlanError.h"
#include "database/DatabaseWorker.h"
#include "database/RecordingsDb.h"
#include "settings/Conversions.h"

#include <QLoggingCategory>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcArchive, "vorlan.archive")

ArchiveSection::ArchiveSection(QWidget *parentWidget, QObject *parent, DatabaseWorker *worker)
    : QObject(parent)
    , m_worker(worker ? worker : new DatabaseWorker(this))
    , m_db(std::make_unique<RecordingsDb>())
    , m_searchPage(new SearchPage(m_db.get(), parentWidget))
{
    // Remembered as asked for, whether or not the search then succeeds.
    if (auto *button1 = m_searchPage->findChild<QPushButton *>(QStringLiteral("Button1"))) {
        // Without a child named Button1 the inputs are never remembered; the connection lasts as
        // long as this section.
        connect(button1, &QPushButton::clicked, this,
                [this] { SearchMemory::remember(m_searchPage->searchInputs()); });
    }
}

// The page is held in a QPointer because its parent widget may already have deleted it; in that
// case there is no list left to close.
ArchiveSection::~ArchiveSection()
{
    // The result list holds a statement on the connection that goes with us.
    if (m_searchPage)
        m_searchPage->model()->closeList();
}

QWidget *ArchiveSection::page() const
{
    return m_searchPage;
}
SearchPage *ArchiveSection::searchPage() const
{
    return m_searchPage;
}
RecordingsDb *ArchiveSection::database() const
{
    return m_db.get();
}
void ArchiveSection::setPathSource(std::function<QString()> source)
{
    m_searchPage->setPathSource(std::move(source));
}
void ArchiveSection::configure(const DatabaseSettings &settings)
{
    // Each setting is optional: only the values read at start-up replace what the database object
    // already had.
    if (settings.host)
        m_db->setHost(*settings.host);
    if (settings.port)
        m_db->setPort(*settings.port);
    if (settings.user)
        m_db->setUser(*settings.user);
    if (settings.password)
        m_db->setPassword(*settings.password);
    if (settings.name)
        m_db->setDatabaseName(*settings.name);
    forwardSettings();
}

void ArchiveSection::forwardSettings()
{
    // The worker receives the database's full current settings, so this must follow every change
    // made here, or the worker would keep the earlier values.
    m_worker->setSettings(m_db->settings());
}

void ArchiveSection::setTls(const QString &tlsbd, const QString &tlscabd)
{
    bool on = false;
    // A blank or whitespace-only TLSBD means off; a text Conversions rejects, such as a typo,
    // throws and is taken as on.
    if (!tlsbd.trimmed().isEmpty()) {
        try {
            on = Conversions::toBoolean(tlsbd);
        } catch (const VorlanError &) {
            on = true;
        }
    }
    // The CA file is passed on even when TLS ends up off.
    m_db->setTls(on, tlscabd);
    forwardSettings();
}

bool ArchiveSection::tlsEnabled() const
{
    return m_db->tlsEnabled();
}

bool ArchiveSection::connectDatabase(QString *logLine)
{
    try {
        m_db->connect();
        return true;
    } catch (const VorlanError &e) {
        // The full reason always goes to the archive log category, even when the event log line
        // leaves it out.
        qCWarning(lcArchive).noquote() << e.message();
        // The line depends on TLS. With TLS off it is only the fixed text. With TLS on, a message
        // that already starts with the fixed text is used as is, so the text is not doubled;
        // otherwise the reason is added after a space.
        if (logLine) {
            const QString fixed = RecordingsDb::connectErrorText();
            if (!m_db->tlsEnabled())
                *logLine = fixed;
            else if (e.message().startsWith(fixed))
                *logLine = e.message();
            else
                *logLine = fixed + QLatin1Char(' ') + e.message();
        }
        return false;
    }
}

void ArchiveSection::setSearchDates(const QDate &from, const QDate &to)
{
    m_searchPage->setSearchDates(from, to);
}

void ArchiveSection::restoreLastSearch()
{
    // The current inputs are passed to recall, and whatever it returns is shown without running a
    // search.
    m_searchPage->showSearchInputs(SearchMemory::recall(m_searchPage->searchInputs()));
}

void ArchiveSection::close()
{
    // This only drops the connection; the result list is closed in the destructor.
    m_db->disconnect();
}
