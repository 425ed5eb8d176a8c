#include "archive/RecordingSearch.h"

#include "archive/RecordingsModel.h"
#include "archive/SearchStatement.h"
#include "core/TimeText.h"
#include "core/VorlanError.h"
#include "database/DatabaseWorker.h"
#include "database/ResultFeed.h"

#include <QTime>

namespace {
QTime timeParameter(const QString &text)
{
    const std::optional<int> seconds = TimeText::parseTimeOfDay(text);
    if (!seconds)
        throw VorlanError(QStringLiteral("'%1' não é um horário válido.").arg(text));
    return QTime::fromMSecsSinceStartOfDay(*seconds * 1000);
}
} // namespace

RecordingSearch::RecordingSearch(DatabaseWorker *worker, RecordingsModel *model, Notifier notify,
                                 QObject *parent)
    : QObject(parent)
    , m_worker(worker)
    , m_model(model)
    , m_notify(std::move(notify))
{
}

RecordingSearch::~RecordingSearch()
{
    stopFeeds();
}

QString RecordingSearch::lastStatement() const
{
    return m_statement;
}

QVariantMap RecordingSearch::lastValues() const
{
    return m_values;
}

void RecordingSearch::stopFeeds()
{
    // Deleting a feed cancels its statement.
    delete m_feed;
    delete m_page;
    m_running = false;
}

bool RecordingSearch::cancel()
{
    if (!m_running)
        return false;
    stopFeeds();
    m_model->closeList();
    return true;
}

void RecordingSearch::run(const SearchInputs &in)
{
    using namespace SearchStatement;
    if (in.kind < 0 || in.kind >= KindCount) {
        m_notify(QStringLiteral("Selecione um tipo de Relatório."));
        return;
    }
    cancel();
    const QString horaIni = in.hora + QStringLiteral(":00");
    const QString horaFin = in.hora1 + QStringLiteral(":59");
    if (in.kind == PorDataGeral && !m_worker->isStreamingConnected())
        m_notify(QStringLiteral("Esta Desconectado"));

    m_model->closeList();
    m_statement.clear();
    QVariantMap values;
    if (usesTimes(in.kind)) {
        values.insert(QStringLiteral("pHoraIni"), timeParameter(horaIni));
        values.insert(QStringLiteral("pHoraFin"), timeParameter(horaFin));
    }
    if (usesDates(in.kind)) {
        values.insert(QStringLiteral("pInicial"), in.from);
        values.insert(QStringLiteral("pFinal"), in.to);
    }
    const bool firstPage = in.kind == PorDataGeral || in.kind == TodasGravacoes;
    // A database without the column busy fails kind 0's first form.
    start(statement(in.kind, in.value), values, firstPage,
          in.kind == PorDataGeral ? statement(in.kind, in.value, true) : QString());
}

void RecordingSearch::refresh()
{
    if (m_statement.isEmpty())
        return;
    cancel();
    m_model->closeList();
    start(m_statement, m_values, m_lastFirstPage);
}

void RecordingSearch::open(const QString &statement, const QVariantMap &values)
{
    cancel();
    m_model->closeList();
    start(statement, values, false);
}

void RecordingSearch::start(const QString &statement, const QVariantMap &values, bool firstPage,
                            const QString &fallback)
{
    m_statement = statement;
    m_values = values;
    m_lastFirstPage = firstPage;
    m_fallback = fallback;
    m_running = true;
    m_firstPage = firstPage;
    m_listStarted = false;
    m_pageShown = false;
    m_feed = m_worker->stream(statement, values, this);
    connect(m_feed, &ResultFeed::started, this, &RecordingSearch::onStarted);
    connect(m_feed, &ResultFeed::rowsArrived, m_model, &RecordingsModel::appendRows);
    connect(m_feed, &ResultFeed::finished, this, [this] {
        m_feed->deleteLater();
        m_running = false;
        m_model->completeList();
        Q_EMIT finished();
    });
    connect(m_feed, &ResultFeed::failed, this, &RecordingSearch::onFailed);
    if (firstPage)
        startFirstPage(statement, values);
}

void RecordingSearch::startFirstPage(const QString &statement, const QVariantMap &values)
{
    m_page = m_worker->streamShort(
        statement + QStringLiteral(" LIMIT ") + QString::number(kFirstPageRows), values, this);
    connect(m_page, &ResultFeed::started, this, [this](const ResultHeader &header) {
        if (m_listStarted)
            return;
        m_pageShown = true;
        m_model->openList(header);
    });
    connect(m_page, &ResultFeed::rowsArrived, this, [this](const RowSlice &slice) {
        if (!m_listStarted)
            m_model->appendRows(slice);
    });
    // The page is only a head start: its end or failure changes nothing.
    connect(m_page, &ResultFeed::finished, m_page, &QObject::deleteLater);
    connect(m_page, &ResultFeed::failed, m_page, &QObject::deleteLater);
}

void RecordingSearch::onStarted(const ResultHeader &header)
{
    m_listStarted = true;
    if (m_page)
        m_page->deleteLater(); // its rows would only be replaced
    if (m_pageShown)
        m_model->replaceList(header);
    else
        m_model->openList(header);
}

void RecordingSearch::onFailed(const QString &message)
{
    m_feed->deleteLater();
    delete m_page;
    if (!m_fallback.isEmpty()) {
        const QString fallback = m_fallback;
        m_model->closeList();
        start(fallback, m_values, m_lastFirstPage);
        return;
    }
    m_running = false;
    // Rows that came before a read broke off stay; a statement that failed
    // leaves the list closed.
    if (m_listStarted)
        m_model->completeList();
    else
        m_model->closeList();
    Q_EMIT failed(message);
}
