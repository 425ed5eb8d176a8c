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
    , m_searchPage(new SearchPage(m_worker, parentWidget))
{
    // Remembered as asked for, whether or not the search then succeeds.
    if (auto *button1 = m_searchPage->findChild<QPushButton *>(QStringLiteral("Button1"))) {
        connect(button1, &QPushButton::clicked, this,
                [this] { SearchMemory::remember(m_searchPage->searchInputs()); });
    }
}

ArchiveSection::~ArchiveSection() = default;

QWidget *ArchiveSection::page() const
{
    return m_searchPage;
}
SearchPage *ArchiveSection::searchPage() const
{
    return m_searchPage;
}
void ArchiveSection::setPathSource(std::function<QString()> source)
{
    m_searchPage->setPathSource(std::move(source));
}
void ArchiveSection::configure(const DatabaseSettings &settings)
{
    if (settings.host)
        m_settings.host = *settings.host;
    if (settings.port)
        m_settings.port = *settings.port;
    if (settings.user)
        m_settings.user = *settings.user;
    if (settings.password)
        m_settings.password = *settings.password;
    if (settings.name)
        m_settings.databaseName = *settings.name;
    m_worker->setSettings(m_settings);
}

void ArchiveSection::setTls(const QString &tlsbd, const QString &tlscabd)
{
    bool on = false;
    if (!tlsbd.trimmed().isEmpty()) {
        try {
            on = Conversions::toBoolean(tlsbd);
        } catch (const VorlanError &) {
            on = true;
        }
    }
    m_settings.tls = on;
    m_settings.caFile = tlscabd;
    m_worker->setSettings(m_settings);
}

bool ArchiveSection::tlsEnabled() const
{
    return m_settings.tls;
}

void ArchiveSection::connectDatabase(QObject *context, ConnectDone done)
{
    const bool tls = m_settings.tls;
    m_worker->connectStreaming(context, [tls, done = std::move(done)](const QString &error) {
        if (error.isNull()) {
            done(true, {});
            return;
        }
        qCWarning(lcArchive).noquote() << error;
        const QString fixed = RecordingsDb::connectErrorText();
        if (!tls)
            done(false, fixed);
        else if (error.startsWith(fixed))
            done(false, error);
        else
            done(false, fixed + QLatin1Char(' ') + error);
    });
}

void ArchiveSection::setSearchDates(const QDate &from, const QDate &to)
{
    m_searchPage->setSearchDates(from, to);
}

void ArchiveSection::restoreLastSearch()
{
    m_searchPage->showSearchInputs(SearchMemory::recall(m_searchPage->searchInputs()));
}

void ArchiveSection::close()
{
    if (m_searchPage)
        m_searchPage->btCancelarPesquisaClick();
    m_worker->disconnectAll();
}
