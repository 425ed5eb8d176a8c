#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

class DatabaseWorker;
class RecordingsModel;
class ResultFeed;
struct ResultHeader;

// What the search page holds when "Pesquisa" is pressed.
struct SearchInputs
{
    int kind = -1;
    QDate from;
    QDate to;
    QString hora; // text of Hora, e.g. "08:00"
    QString hora1; // text of Hora1
    QString value; // text of edVariavel
};

// Button1Click without the widgets: builds the statement of the chosen kind,
// binds its parameters and runs it on the database worker; the rows fill
// the model as they arrive. Kinds 0 and 7 make the server sort every row
// before the first is sent, so a first page of the same order comes on the
// short-statement connection meanwhile and the full list then takes its
// place. Messages go to the notifier; input errors throw VorlanError at
// once, database errors come later through failed().
class RecordingSearch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingSearch)

public:
    using Notifier = std::function<void(const QString &message)>;
    // Rows of the first page of kinds 0 and 7.
    static constexpr int kFirstPageRows = 200;

    RecordingSearch(DatabaseWorker *worker, RecordingsModel *model, Notifier notify,
                    QObject *parent = nullptr);
    ~RecordingSearch() override;

    // A search still running is cancelled first.
    void run(const SearchInputs &inputs);
    // Runs the last statement again with the same parameters.
    void refresh();
    // Runs a statement of the search's columns with a WHERE of its own.
    void open(const QString &statement, const QVariantMap &values);
    // Ends a running statement (KILL QUERY) and leaves the list closed;
    // false when none was running.
    bool cancel();

    bool isRunning() const { return m_running; }
    // Whether the running search showed (or will show) a first page: its
    // count then waits for the full list.
    bool showsFirstPage() const { return m_running && m_firstPage; }

    QString lastStatement() const;
    QVariantMap lastValues() const;

Q_SIGNALS:
    // The list is complete.
    void finished();
    // The statement failed (the list stays closed) or its rows broke off
    // (the rows read stay).
    void failed(const QString &message);

private:
    // fallback: kind 0's first form, whose failure runs the second.
    void start(const QString &statement, const QVariantMap &values, bool firstPage,
               const QString &fallback = {});
    void startFirstPage(const QString &statement, const QVariantMap &values);
    void onStarted(const ResultHeader &header);
    void onFailed(const QString &message);
    void stopFeeds();

    DatabaseWorker *m_worker;
    RecordingsModel *m_model;
    Notifier m_notify;
    QString m_statement;
    QVariantMap m_values;
    bool m_lastFirstPage = false;
    QString m_fallback;
    QPointer<ResultFeed> m_feed;
    QPointer<ResultFeed> m_page;
    bool m_running = false;
    bool m_firstPage = false;
    bool m_listStarted = false;
    bool m_pageShown = false;
};
