#pragma once

#include "settings/StartupSettings.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class DatabaseWorker;
class QWidget;
class RecordingsDb;
class SearchPage;

// The recordings archive as the main window sees it: the page "Player" with
// the searches, playback, repair and export, and the database connection.
class ArchiveSection final : public QObject
{
    Q_OBJECT

public:
    // worker runs the archive's statements; without one the section makes
    // its own.
    ArchiveSection(QWidget *parentWidget, QObject *parent = nullptr,
                   DatabaseWorker *worker = nullptr);
    ~ArchiveSection() override;

    QWidget *page() const;
    // The recordings folder as the settings page shows it (edPathGrava).
    void setPathSource(std::function<QString()> source);

    // Start-up: the database values that were read.
    void configure(const DatabaseSettings &settings);

    // The optional TLSBD and TLSCABD as stored. TLSBD empty is off; a text
    // that is no Boolean counts as on, so a typo never sends the password in
    // clear.
    void setTls(const QString &tlsbd, const QString &tlscabd);
    bool tlsEnabled() const;

    // Step 8: true when connected (the caller logs the outcome). On failure
    // *logLine gets the event log's line, with the reason when TLS is on.
    bool connectDatabase(QString *logLine = nullptr);
    // Step 9: Data and Data1.
    void setSearchDates(const QDate &from, const QDate &to);
    // After start-up: the last search's inputs come back, unsearched.
    void restoreLastSearch();
    void close();

    SearchPage *searchPage() const;
    RecordingsDb *database() const;
    DatabaseWorker *worker() const { return m_worker; }

private:
    void forwardSettings();

    DatabaseWorker *m_worker;
    std::unique_ptr<RecordingsDb> m_db;
    QPointer<SearchPage> m_searchPage;
};
