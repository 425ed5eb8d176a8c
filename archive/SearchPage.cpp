/*
 * Runs the search page: inputs go to RecordingSearch, which fills RecordingsModel while
 * rowsArrived, searchFinished, searchFailed and the cancel button track the streaming list. Grid
 * actions become a playback request, a comment save on the DatabaseWorker, a WAV repair through
 * RecordingRepair or a TXT/CSV export. A search that keeps streaming gets no access entry at once:
 * its target and detail wait in m_searchAccess and are written when the list ends, with the rows
 * it got. After a comment save the search is refreshed, and m_followId/m_followRow carry the saved
 * recording across so it becomes current again. m_saving and isSearching() decide which buttons
 * are enabled.
 */
#include "archive/SearchPage.h"

#include "archive/AccessDetails.h"
#include "archive/CommentMarks.h"
#include "archive/CommentUpdate.h"
#include "archive/CsvExport.h"
#include "archive/ExportProgress.h"
#include "archive/RecordingLocation.h"
#include "archive/RecordingRepair.h"
#include "archive/RecordingSearch.h"
#include "archive/RecordingsModel.h"
#include "archive/ResultExport.h"
#include "archive/WaveRepair.h"
#include "core/AccessScope.h"
#include "core/ErrorReport.h"
#include "core/VorlanError.h"
#include "core/widgets/UpperCaseLineEdit.h"
#include "database/DatabaseWorker.h"
#include "database/RecordingsDb.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <optional>

SearchPage::SearchPage(DatabaseWorker *worker, QWidget *parent)
    : QWidget(parent)
    , m_worker(worker)
    , m_model(new RecordingsModel(this))
    // The search's own messages are notices: choose a kind, the connection is closed.
    , m_search(new RecordingSearch(
          worker, m_model,
          [](const QString &m) { ErrorReport::show(m, ErrorReport::Severity::Warning); }, this))
{
    // Repair results return through finished into showRepairOutcome, which also writes the pending
    // repair entry.
    m_repair = new RecordingRepair(this);
    connect(m_repair, &RecordingRepair::finished, this, &SearchPage::showRepairOutcome);
    // Default export chooser; setSaveFileChooser and setExportChooser replace it.
    m_chooser = &ExportDialog::choose;
    buildWidgets();
}

SearchPage::~SearchPage() = default;

void SearchPage::setPathSource(std::function<QString()> source)
{
    m_path = std::move(source);
}

void SearchPage::setSearchDates(const QDate &from, const QDate &to)
{
    m_data->setDate(from);
    m_data1->setDate(to);
}

void SearchPage::setSaveFileChooser(SaveFileChooser chooser)
{
    // A plain file chooser is wrapped so its file always exports as text (csv false); an empty
    // name still means cancel to Button10Click.
    m_chooser = [chooser = std::move(chooser)](QWidget *p) {
        return ExportTarget { chooser(p), false };
    };
}
void SearchPage::setExportChooser(ExportChooser chooser)
{
    m_chooser = std::move(chooser);
}
RecordingsModel *SearchPage::model() const
{
    return m_model;
}

int SearchPage::currentRow() const
{
    // An empty list gives -1 even if the grid kept an index; otherwise it is the grid's current
    // row, itself -1 when none is set.
    return m_model->rowCount() > 0 ? m_grid->currentIndex().row() : -1;
}

void SearchPage::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Only the row of the index matters to currentRow; the column merely has to exist.
    m_grid->setCurrentIndex(m_model->index(row, Ramal));
}

void SearchPage::updateCount()
{
    // While the list still streams in, this is the count so far; a first
    // page has no count of its own.
    if (!m_model->isOpen() || m_search->showsFirstPage()) {
        m_lbregistros->clear();
        return;
    }
    // The count is of rows read so far: 500 rows read from a stream still running shows "500".
    m_lbregistros->setText(QString::number(m_model->rowCount()));
}

bool SearchPage::isSearching() const
{
    return m_search->isRunning();
}

bool SearchPage::isBusy() const
{
    return m_saving || isSearching();
}

void SearchPage::setStatus(const QString &text)
{
    // Only a changed text emits statusChanged, so repeated calls within the same second emit
    // nothing new.
    if (text == m_statusText)
        return;
    m_statusText = text;
    Q_EMIT statusChanged(text);
}

void SearchPage::showElapsed()
{
    // Whole seconds, truncated: 2999 ms shows "2 s".
    setStatus(QStringLiteral("Pesquisando… %1 s").arg(m_searchClock.elapsed() / 1000));
}

void SearchPage::setSearching(bool on)
{
    // The inputs stay editable and a row already shown can be played; what
    // needs the whole list, or the connection, waits for it.
    m_button1->setEnabled(!on);
    m_cancel->setVisible(on);
    m_button6->setEnabled(!on);
    m_button10->setEnabled(!on);
    // The comment save button also needs no save in progress and an edited comment.
    m_button4->setEnabled(!on && !m_saving && m_commentEdited);
    if (on) {
        m_searchClock.start();
        showElapsed();
        m_elapsed->start();
    } else {
        m_elapsed->stop();
        setStatus({});
    }
}

void SearchPage::rowsArrived()
{
    updateCount();
    // While a saved row is being followed, finding it takes the place of selecting row 0.
    if (m_followId.isValid()) {
        followSavedRow();
        return;
    }
    // Only an unset current index is filled, so a row the user chose while rows stream in stays
    // current.
    if (!m_grid->currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentRow(0);
}

void SearchPage::searchFinished()
{
    // The waiting entry is written now with the final row count, and reset so it is written once.
    if (m_searchAccess) {
        AccessScope access(QStringLiteral("pesquisa"), m_searchAccess->target,
                           m_searchAccess->detail);
        access.set(QStringLiteral("registros"), m_model->rowCount());
        m_searchAccess.reset();
    }
    setSearching(false);
    updateCount();
    if (m_followId.isValid())
        followSavedRow();
    if (!m_grid->currentIndex().isValid())
        setCurrentRow(0);
    Q_EMIT searchEnded();
}

void SearchPage::searchFailed(const QString &message)
{
    // The search's entry takes the message shown below as its result.
    std::optional<AccessScope> access;
    if (m_searchAccess) {
        access.emplace(QStringLiteral("pesquisa"), m_searchAccess->target, m_searchAccess->detail);
        m_searchAccess.reset();
    }
    // A failed list ends any following of a saved row.
    m_followId.clear();
    setSearching(false);
    updateCount();
    showCurrentComment();
    ErrorReport::show(message);
    Q_EMIT searchEnded();
}

void SearchPage::btCancelarPesquisaClick()
{
    // When cancel() reports false, the page state and any waiting entry are left untouched.
    if (!m_search->cancel())
        return;
    if (m_searchAccess) {
        AccessScope access(QStringLiteral("pesquisa"), m_searchAccess->target,
                           m_searchAccess->detail);
        // A cancelled search is recorded with 0 registros, whatever rows were already shown.
        access.set(QStringLiteral("registros"), 0);
        access.expectDone();
        AccessScope::noteShown(QStringLiteral("Pesquisa cancelada."), false);
        m_searchAccess.reset();
    }
    m_followId.clear();
    setSearching(false);
    updateCount();
    showCurrentComment();
    setStatus(QStringLiteral("Pesquisa cancelada."));
    Q_EMIT searchEnded();
}

void SearchPage::openStatement(const QString &statement, const QVariantMap &values)
{
    ErrorReport::guarded([&] {
        // A running search ends through the cancel path, so its waiting entry is written before
        // the new search starts.
        if (m_search->isRunning())
            btCancelarPesquisaClick();
        m_followId.clear();
        QJsonObject detail { { QStringLiteral("tipo"), QStringLiteral("relatorio") } };
        QJsonObject bound;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            bound.insert(it.key(), QJsonValue::fromVariant(it.value()));
        detail.insert(QStringLiteral("valores"), bound);
        AccessScope access(QStringLiteral("pesquisa"), QStringLiteral("relatorio"), detail);
        m_search->open(statement, values);
        updateCount();
        showCurrentComment();
        setSearching(true);
        // The entry is made when the list is complete, with its rows.
        access.cancel();
        m_searchAccess = PendingAccess { QStringLiteral("relatorio"), detail };
    });
}

void SearchPage::showCurrentComment()
{
    m_loadingComment = true;
    const int row = currentRow();
    QString text;
    // No current row, or a closed list, shows an empty comment.
    if (row >= 0 && m_model->isOpen())
        text = m_model->value(row, QStringLiteral("obs")).toString();
    m_coment->setPlainText(text);
    m_loadingComment = false;
    // After a load the comment counts as unedited, and its save button stays off until it changes.
    m_commentEdited = false;
    m_button4->setEnabled(false);
}

void SearchPage::Button1Click()
{
    ErrorReport::guarded([this] {
        const SearchInputs inputs { m_cbSelcRelat->currentIndex(),
                                    m_data->date(),
                                    m_data1->date(),
                                    m_hora->text(),
                                    m_hora1->text(),
                                    m_edVariavel->text() };
        // A search still running ends first, also when the new one stops
        // at its inputs.
        if (m_search->isRunning())
            btCancelarPesquisaClick();
        m_followId.clear();
        AccessScope access(QStringLiteral("pesquisa"), AccessDetails::searchTarget(inputs),
                           AccessDetails::search(inputs));
        // A run that throws still brings the count and comment in line with what the model holds,
        // then rethrows to guarded().
        try {
            m_search->run(inputs);
        } catch (...) {
            updateCount();
            showCurrentComment();
            throw;
        }
        updateCount();
        showCurrentComment();
        // When run() leaves the search running, the entry waits in m_searchAccess; otherwise it is
        // written now with the rows already in the model.
        if (m_search->isRunning()) {
            setSearching(true);
            // The entry is made when the list is complete, with its rows.
            access.cancel();
            m_searchAccess = PendingAccess { AccessDetails::searchTarget(inputs),
                                             AccessDetails::search(inputs) };
        } else {
            access.set(QStringLiteral("registros"), m_model->rowCount());
        }
    });
}

void SearchPage::DBGrid6DblClick()
{
    ErrorReport::guarded([this] {
        const int row = currentRow();
        const QString noFile
            = QStringLiteral("Nenhum arquivo foi selecionado, por favor selecione um aquivo.");
        const QVariant path = m_model->value(row, QStringLiteral("path"));
        // Only a present but empty path is refused here; a NULL path passes, and so does one for a
        // row outside the list.
        if (!path.isNull() && path.toString().isEmpty()) {
            ErrorReport::show(noFile, ErrorReport::Severity::Warning);
            return;
        }
        AccessScope access(QStringLiteral("reproducao"),
                           AccessDetails::recordingTarget(*m_model, row),
                           AccessDetails::recording(*m_model, row));
        access.expectDone(); // a restricted or unanswered call only gets a notice
        if (m_model->value(row, QStringLiteral("ramal")).toString() == QLatin1String("Restr")) {
            ErrorReport::show(QStringLiteral("Não há registro de áudio para ramais restritos."),
                              ErrorReport::Severity::Information);
            return;
        }
        // Without a path source the directory is empty and resolve works from the stored path
        // alone.
        const QString directory = m_path ? m_path() : QString();
        const QString stored = path.toString();
        const RecordingLocation::Resolved location = RecordingLocation::resolve(stored, directory);
        if (stored == QStringLiteral("Não Atendida")) {
            ErrorReport::show(QStringLiteral("Este registro não refere-se a uma gravação.\r\n"
                                             "E sim a uma ligação não atendida."),
                              ErrorReport::Severity::Information);
            return;
        }

        // The id is kept so markPlayedRecording can find this recording's row again.
        m_playedId = m_model->value(row, QStringLiteral("id"));
        PlayerDetails details;
        details.file = RecordingLocation::fileNamePart(location.location);
        auto text = [&](const char *name) {
            const QVariant v = m_model->value(row, QString::fromUtf8(name));
            // A NULL column becomes an absent optional, not an empty text.
            return v.isNull() ? std::optional<QString>() : RecordingsModel::displayText(v);
        };
        details.operador = text("ramal");
        details.duracao = text("duração");
        details.data = text("data");
        details.hora = text("hora");
        details.direcao = text("sentido");
        details.telefone = text("número");
        Q_EMIT playRequested(details, location.path);
        access.done();
    });
}

void SearchPage::markPlayedRecording(qint64 milliseconds)
{
    ErrorReport::guarded([&] {
        // The mark belongs in the comment of the recording being played: bring
        // its row back if the supervisor moved away; a list without it takes none.
        if (m_playedId.isNull() || !m_model->isOpen())
            return;
        const qint64 id = m_playedId.toLongLong();
        int row = currentRow();
        // The fast case: the current row already holds the played id.
        if (row < 0 || m_model->value(row, QStringLiteral("id")).toLongLong() != id) {
            // Only the rows already read: the played row was one of them, unless
            // a new search has replaced the list since.
            row = -1;
            // Example: played id at row 37, current row 5; the loop stops at 37, which becomes
            // current and takes the mark.
            for (int r = 0; r < m_model->rowCount() && row < 0; ++r) {
                if (m_model->value(r, QStringLiteral("id")).toLongLong() == id)
                    row = r;
            }
            if (row < 0)
                return;
            setCurrentRow(row);
        }
        m_marks->insert(milliseconds);
    });
}

void SearchPage::Button6Click()
{
    ErrorReport::guarded([this] {
        if (isSearching())
            return;
        if (!m_model->isOpen()) {
            ErrorReport::show(QStringLiteral("Por favor selecione um arquivo."),
                              ErrorReport::Severity::Warning);
            return;
        }
        // currentRow() may be -1; value() gives NULL for a row outside the list, so path is empty
        // and no repair starts.
        const QString path = m_model->value(currentRow(), QStringLiteral("path")).toString();
        // The write and its flush to disk run off the window's thread; the
        // outcome is shown when it is known (showRepairOutcome).
        if (path.isEmpty())
            return;
        // The entry waits for showRepairOutcome, which writes it only for an error or a repaired
        // file.
        m_repairAccess = PendingAccess { path, AccessDetails::recording(*m_model, currentRow()) };
        m_repair->start(path, m_path ? m_path() : QString());
    });
}

void SearchPage::showRepairOutcome(const RecordingRepair::Result &result)
{
    // Nothing at all there gets no message and no entry.
    std::optional<AccessScope> access;
    // Without an error or a repair the waiting entry is dropped without being written.
    if (m_repairAccess
        && (!result.error.isEmpty() || result.outcome == WaveRepair::Outcome::Repaired))
        access.emplace(QStringLiteral("reparo"), m_repairAccess->target, m_repairAccess->detail);
    m_repairAccess.reset();
    if (!result.error.isEmpty())
        ErrorReport::show(result.error);
    else if (result.outcome == WaveRepair::Outcome::Repaired) // nothing there: no message
        ErrorReport::show(QStringLiteral("Arquivo corrigido, tente executa-lo novamente."),
                          ErrorReport::Severity::Information);
}

void SearchPage::Button2Click()
{
    ErrorReport::guarded([this] {
        if (isSearching() || m_saving)
            return;
        const QString text = m_coment->toPlainText();
        // An empty comment is never saved.
        if (text.isEmpty())
            return;
        if (!m_model->isOpen() || m_model->rowCount() == 0) {
            ErrorReport::show(QStringLiteral("Nenhum registro foi selecionado"),
                              ErrorReport::Severity::Warning);
            return;
        }
        // Without a current row, or with an id that is NULL or no number, the
        // statement would name id 0, which a text id column would match with
        // every id that is no number: nothing is sent.
        const int row = currentRow();
        const QVariant idValue = row >= 0 ? m_model->value(row, QStringLiteral("id")) : QVariant();
        bool isNumber = false;
        // A NULL id skips toLongLong, so isNumber stays false; "12" gives 12, "abc" gives false.
        const qint64 id = idValue.isNull() ? 0 : idValue.toLongLong(&isNumber);
        if (!isNumber) {
            ErrorReport::show(QStringLiteral("Nenhum registro foi selecionado"));
            return;
        }
        const QJsonObject commentDetail
            = AccessDetails::comment(m_model->value(row, QStringLiteral("obs")).toString(), text);
        {
            // A text the column cannot hold ends here, with its entry.
            AccessScope refused(QStringLiteral("comentario"), QString::number(id), commentDetail);
            // check() throws for a text the column cannot hold; the open scope then records the
            // refusal, and cancel() runs only when it passed.
            CommentUpdate::check(text);
            refused.cancel();
        }
        // m_saving keeps a second save and the save button off until the worker's reply.
        m_saving = true;
        m_button4->setEnabled(false);
        m_worker->runShort(
            this,
            [id, text](RecordingsDb &db) {
                CommentUpdate::save(db, id, text);
                return QVariant();
            },
            [this, id, row, commentDetail](const QVariant &, const QString &error) {
                // Cleared first so isBusy() and the button logic below see no save in progress.
                m_saving = false;
                AccessScope access(QStringLiteral("comentario"), QString::number(id),
                                   commentDetail);
                // A null error string means the save succeeded.
                if (!error.isNull()) {
                    m_button4->setEnabled(m_commentEdited && !isSearching());
                    ErrorReport::show(error);
                    return;
                }
                // The grid and the comment search see the new text; the same
                // recording stays current, found at or near its old place.
                m_followId = id;
                m_followRow = row;
                // The list is read again; row is the old position, which bounds where
                // followSavedRow looks.
                m_search->refresh();
                updateCount();
                showCurrentComment();
                if (m_search->isRunning())
                    setSearching(true);
                else
                    m_followId.clear();
            });
    });
}

void SearchPage::followSavedRow()
{
    const qint64 id = m_followId.toLongLong();
    // Rows 0 up to the old row + 257 are searched: a recording saved at row 10 is looked for in
    // the first 267 rows, or fewer if fewer are read.
    const int last = qMin(m_model->rowCount(), m_followRow + 257);
    for (int r = 0; r < last; ++r) {
        if (m_model->value(r, QStringLiteral("id")).toLongLong() == id) {
            m_followId.clear();
            setCurrentRow(r);
            showCurrentComment();
            return;
        }
    }
    // Not among the rows where it could be: the first row, as after a search.
    if (m_model->rowCount() >= m_followRow + 257 || !isSearching()) {
        m_followId.clear();
        setCurrentRow(0);
    }
}

void SearchPage::Button10Click()
{
    ErrorReport::guarded([this] {
        if (isSearching())
            return;
        const ExportTarget target = m_chooser(this);
        const QString fileName = target.fileName;
        // An empty name means the chooser was cancelled: no export and no entry.
        if (fileName.isEmpty())
            return;
        AccessScope access(QStringLiteral("exportacao"), fileName,
                           { { QStringLiteral("formato"),
                               target.csv ? QStringLiteral("csv") : QStringLiteral("txt") },
                             { QStringLiteral("arquivo"), fileName } });
        if (target.csv) {
            exportCsv(fileName);
            // The entry counts rowCount() as it stands after the write.
            access.set(QStringLiteral("registros"), m_model->rowCount());
            return;
        }
        ExportProgress progress(this);
        const ResultExport::Outcome outcome = ResultExport::exportAll(
            *m_model, fileName, [&](int done, int total) { return progress.report(done, total); });
        // Rows reached: a stop after row 9 records 10; an empty list records 0.
        access.set(QStringLiteral("registros"), outcome.last + 1);
        // The grid is left on the last row reached; -1 is ignored by setCurrentRow.
        setCurrentRow(outcome.last);
        // A whole export ends in silence; lost lines are told once, here.
        if (outcome.failed())
            reportExportFailure(outcome.message(fileName));
    });
}

void SearchPage::reportExportFailure(const QString &text)
{
    // A failure goes both to the log signal and to the user.
    Q_EMIT logMessage(text);
    ErrorReport::show(text);
}

SearchInputs SearchPage::searchInputs() const
{
    return { m_cbSelcRelat->currentIndex(),
             m_data->date(),
             m_data1->date(),
             m_hora->text(),
             m_hora1->text(),
             m_edVariavel->text() };
}

void SearchPage::showSearchInputs(const SearchInputs &inputs)
{
    m_cbSelcRelat->setCurrentIndex(inputs.kind);
    m_data->setDate(inputs.from);
    m_data1->setDate(inputs.to);
    m_hora->setText(inputs.hora);
    m_hora1->setText(inputs.hora1);
    m_edVariavel->setText(inputs.value);
}

void SearchPage::copyCurrentRow()
{
    ErrorReport::guarded([this] {
        if (!m_model->isOpen() || currentRow() < 0)
            return;
        QApplication::clipboard()->setText(ResultExport::line(*m_model, currentRow()));
    });
}

void SearchPage::openRecordingFolder()
{
    ErrorReport::guarded([this] {
        const int row = currentRow();
        if (!m_model->isOpen() || row < 0)
            return;
        const QString directory = m_path ? m_path() : QString();
        const RecordingLocation::Resolved location = RecordingLocation::resolve(
            m_model->value(row, QStringLiteral("path")).toString(), directory);
        // The folder as it is now, links resolved, is what is handed on.
        const QString folder = location.kind == RecordingLocation::Resolved::Kind::LocalFile
            ? QFileInfo(QFileInfo(location.path).absolutePath()).canonicalFilePath()
            : QString();
        // A location that is not a local file gives an empty folder and the same message as a
        // missing one.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            ErrorReport::show(QStringLiteral("A pasta da gravação não foi encontrada."));
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
}

void SearchPage::exportCsv(const QString &fileName)
{
    // The grid's columns as they stand, then the comment it keeps below.
    QList<CsvExport::Column> columns;
    const QHeaderView *header = m_grid->horizontalHeader();
    // Visual order: logicalIndex maps each position to its model column, so a moved column is
    // exported where the user sees it, and hidden ones are skipped.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (!m_grid->isColumnHidden(c))
            columns.append({ c, m_model->headerData(c, Qt::Horizontal).toString() });
    }
    // The comment column is added last, under its own heading, whenever the model has that many
    // columns.
    if (m_model->columnCount() > Obs)
        columns.append({ Obs, QStringLiteral("Comentário") });
    ExportProgress progress(this);
    try {
        CsvExport::write(*m_model, fileName, columns,
                         [&](int done, int total) { return progress.report(done, total); });
    } catch (const CsvExport::WriteFailure &failure) {
        reportExportFailure(failure.message());
    }
}
