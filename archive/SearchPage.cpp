#include "archive/SearchPage.h"

#include "archive/AccessDetails.h"
#include "archive/ColumnFit.h"
#include "archive/CommentMarks.h"
#include "archive/CommentUpdate.h"
#include "archive/CsvExport.h"
#include "archive/ExportProgress.h"
#include "archive/GridOptionsMenu.h"
#include "archive/RecordingLocation.h"
#include "archive/RecordingRepair.h"
#include "archive/RecordingSearch.h"
#include "archive/RecordingsModel.h"
#include "archive/ResultExport.h"
#include "archive/SearchStatement.h"
#include "archive/WaveRepair.h"
#include "core/AccessScope.h"
#include "core/DesignName.h"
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
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace {

enum Column { IdReg, Ramal, Id, Data, Hora, Duracao, Numero, Bilhete, Path, Obs, Sentido };

} // namespace

SearchPage::SearchPage(DatabaseWorker *worker, QWidget *parent)
    : QWidget(parent)
    , m_worker(worker)
    , m_model(new RecordingsModel(this))
    // The search's own messages are notices: choose a kind, the connection is closed.
    , m_search(new RecordingSearch(
          worker, m_model,
          [](const QString &m) { ErrorReport::show(m, ErrorReport::Severity::Warning); }, this))
{
    m_repair = new RecordingRepair(this);
    connect(m_repair, &RecordingRepair::finished, this, &SearchPage::showRepairOutcome);
    m_chooser = &ExportDialog::choose;
    buildWidgets();
}

SearchPage::~SearchPage() = default;

void SearchPage::buildWidgets()
{
    setObjectName(QStringLiteral("Player"));
    auto *layout = new QVBoxLayout(this);
    auto *heading
        = named(new QLabel(QStringLiteral("Pesquisar - Reproduzir"), this), "lbPesquisar");
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto *inputs = new QGridLayout;
    m_cbSelcRelat = named(new QComboBox(this), "cbSelcRelat");
    for (int k = 0; k < SearchStatement::KindCount; ++k)
        m_cbSelcRelat->addItem(SearchStatement::kindName(k));
    m_cbSelcRelat->setCurrentIndex(-1);
    m_data = named(new QDateEdit(this), "Data");
    m_data1 = named(new QDateEdit(this), "Data1");
    for (QDateEdit *d : { m_data, m_data1 }) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    m_hora = named(new QLineEdit(this), "Hora");
    m_hora1 = named(new QLineEdit(this), "Hora1");
    for (QLineEdit *h : { m_hora, m_hora1 }) {
        h->setInputMask(QStringLiteral("09:99;_"));
        h->setMaximumWidth(60);
    }
    m_edVariavel = named(new UpperCaseLineEdit(this), "edVariavel");
    m_button1 = named(new QPushButton(QStringLiteral("Pesquisa"), this), "Button1");
    m_cancel = named(new QPushButton(QStringLiteral("Cancelar"), this), "btCancelarPesquisa");
    m_cancel->setVisible(false);
    inputs->addWidget(new QLabel(QStringLiteral("Selecione o Relatório"), this), 0, 0);
    inputs->addWidget(m_cbSelcRelat, 1, 0);
    inputs->addWidget(new QLabel(QStringLiteral("Data Inicial"), this), 0, 1);
    inputs->addWidget(m_data, 1, 1);
    inputs->addWidget(new QLabel(QStringLiteral("Data Final"), this), 0, 2);
    inputs->addWidget(m_data1, 1, 2);
    inputs->addWidget(new QLabel(QStringLiteral("Hora Inicial"), this), 0, 3);
    inputs->addWidget(m_hora, 1, 3);
    inputs->addWidget(new QLabel(QStringLiteral("Hora Final"), this), 0, 4);
    inputs->addWidget(m_hora1, 1, 4);
    inputs->addWidget(m_edVariavel, 1, 5);
    inputs->addWidget(m_button1, 1, 6);
    inputs->addWidget(m_cancel, 1, 7);
    inputs->setColumnStretch(5, 1);
    layout->addLayout(inputs);

    m_grid = named(new QTableView(this), "DBGrid6");
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setShowGrid(false);
    m_grid->setToolTip(QStringLiteral("Clique com o botão direito para opções"));
    buildGridMenu();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    QFont titles = m_grid->horizontalHeader()->font();
    titles.setBold(true);
    m_grid->horizontalHeader()->setFont(titles);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    layout->addWidget(m_grid, 1);

    auto *count = new QHBoxLayout;
    count->addStretch(1);
    count->addWidget(new QLabel(QStringLiteral("Total de registros localizados:"), this));
    m_lbregistros = named(new QLabel(this), "lbregistros");
    count->addWidget(m_lbregistros);
    layout->addLayout(count);

    auto *bottom = new QHBoxLayout;
    auto *comentBox = new QVBoxLayout;
    comentBox->addWidget(new QLabel(QStringLiteral("Comentários sobre a gravação"), this));
    m_coment = named(new QPlainTextEdit(this), "MComent");
    m_coment->setMaximumHeight(80);
    comentBox->addWidget(m_coment);
    bottom->addLayout(comentBox, 1);
    auto *buttons = new QVBoxLayout;
    m_button4 = named(new QPushButton(QStringLiteral("Grava Comentários"), this), "Button4");
    m_button4->setEnabled(false);
    m_button6 = named(new QPushButton(QStringLiteral("Verifica Arquivo"), this), "Button6");
    m_button10 = named(new QPushButton(QStringLiteral("Exporta txt"), this), "Button10");
    buttons->addWidget(m_button4);
    buttons->addWidget(m_button6);
    buttons->addWidget(m_button10);
    auto *btAcessos = named(new QPushButton(QStringLiteral("Acessos"), this), "btAcessos");
    connect(btAcessos, &QPushButton::clicked, this, &SearchPage::accessLogRequested);
    buttons->addWidget(btAcessos);
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    connect(m_button1, &QPushButton::clicked, this, &SearchPage::Button1Click);
    connect(m_cancel, &QPushButton::clicked, this, &SearchPage::btCancelarPesquisaClick);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &SearchPage::btCancelarPesquisaClick);
    m_elapsed = new QTimer(this);
    m_elapsed->setInterval(1000);
    connect(m_elapsed, &QTimer::timeout, this, &SearchPage::showElapsed);
    connect(m_search, &RecordingSearch::finished, this, &SearchPage::searchFinished);
    connect(m_search, &RecordingSearch::failed, this, &SearchPage::searchFailed);
    connect(m_button4, &QPushButton::clicked, this, &SearchPage::Button2Click);
    connect(m_button6, &QPushButton::clicked, this, &SearchPage::Button6Click);
    connect(m_button10, &QPushButton::clicked, this, &SearchPage::Button10Click);
    // A double-click anywhere in the grid opens the current row, also on an
    // empty list (which then opens an empty player).
    m_grid->viewport()->installEventFilter(this);
    connect(m_model, &QAbstractItemModel::modelReset, this, &SearchPage::applyGridLayout);
    // A large list arrives in slices after the first screen: the count
    // follows it, and the first row becomes current as soon as it is there.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &SearchPage::rowsArrived);
    // A full list that replaced its first page in place may hold another
    // recording at the current row (rows of the same day and time): its
    // comment shows, unless the supervisor is writing one.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                const int row = currentRow();
                if (!m_commentEdited && row >= topLeft.row() && row <= bottomRight.row())
                    showCurrentComment();
            });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            ErrorReport::guardedSlot(this, &SearchPage::showCurrentComment));
    m_marks = new CommentMarks(m_coment, this);
    connect(m_marks, &CommentMarks::seekRequested, this, &SearchPage::seekRequested);
    connect(m_coment, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loadingComment)
            return;
        m_commentEdited = true;
        m_button4->setEnabled(!isSearching() && !m_saving);
    });
}

bool SearchPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        DBGrid6DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchPage::applyGridLayout()
{
    if (m_model->columnCount() <= Sentido)
        return;
    for (int c : { IdReg, Id, Path, Obs })
        m_grid->setColumnHidden(c, true);
    QHeaderView *header = m_grid->horizontalHeader();
    header->moveSection(header->visualIndex(Sentido), header->visualIndex(Bilhete));
    // The design's widths, drawn for another platform's font, scaled so that
    // every title and the widest date and time show whole in ours.
    const QString time = widestDigits(QStringLiteral("00:00:00"));
    const struct
    {
        int column;
        int design;
        QString widestValue;
    } design[] = {
        { Ramal, 122, {} },   { Data, 0, widestDigits(QStringLiteral("00/00/0000")) },
        { Hora, 52, time },   { Duracao, 52, time },
        { Numero, 106, {} },  { Sentido, 65, {} },
        { Bilhete, 666, {} },
    };
    // An item view pads its text by the focus frame's margin plus one on
    // each side.
    const int padding
        = 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1);
    QList<ColumnFit::Column> columns;
    for (const auto &d : design) {
        const int value = d.widestValue.isEmpty()
            ? 0
            : m_grid->fontMetrics().horizontalAdvance(d.widestValue) + padding;
        columns.append({ d.design, std::max(header->sectionSizeHint(d.column), value) });
    }
    const QList<int> widths = ColumnFit::widths(columns, header->defaultSectionSize());
    for (qsizetype i = 0; i < widths.size(); ++i)
        m_grid->setColumnWidth(design[i].column, widths.at(i));
}

QString SearchPage::widestDigits(const QString &pattern) const
{
    const QFontMetrics metrics = m_grid->fontMetrics();
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    }
    QString text = pattern;
    text.replace(QLatin1Char('0'), widest);
    return text;
}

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
    return m_model->rowCount() > 0 ? m_grid->currentIndex().row() : -1;
}

void SearchPage::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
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
    if (text == m_statusText)
        return;
    m_statusText = text;
    Q_EMIT statusChanged(text);
}

void SearchPage::showElapsed()
{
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
    if (m_followId.isValid()) {
        followSavedRow();
        return;
    }
    if (!m_grid->currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentRow(0);
}

void SearchPage::searchFinished()
{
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
    m_followId.clear();
    setSearching(false);
    updateCount();
    showCurrentComment();
    ErrorReport::show(message);
    Q_EMIT searchEnded();
}

void SearchPage::btCancelarPesquisaClick()
{
    if (!m_search->cancel())
        return;
    if (m_searchAccess) {
        AccessScope access(QStringLiteral("pesquisa"), m_searchAccess->target,
                           m_searchAccess->detail);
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
    if (row >= 0 && m_model->isOpen())
        text = m_model->value(row, QStringLiteral("obs")).toString();
    m_coment->setPlainText(text);
    m_loadingComment = false;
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
        try {
            m_search->run(inputs);
        } catch (...) {
            updateCount();
            showCurrentComment();
            throw;
        }
        updateCount();
        showCurrentComment();
        if (m_search->isRunning()) {
            setSearching(true);
            // The entry is made when the list is complete, with its rows.
            access.cancel();
            m_searchAccess
                = PendingAccess { AccessDetails::searchTarget(inputs), AccessDetails::search(inputs) };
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
        const QString directory = m_path ? m_path() : QString();
        const QString stored = path.toString();
        const RecordingLocation::Resolved location = RecordingLocation::resolve(stored, directory);
        if (stored == QStringLiteral("Não Atendida")) {
            ErrorReport::show(QStringLiteral("Este registro não refere-se a uma gravação.\r\n"
                                             "E sim a uma ligação não atendida."),
                              ErrorReport::Severity::Information);
            return;
        }

        m_playedId = m_model->value(row, QStringLiteral("id"));
        PlayerDetails details;
        details.file = RecordingLocation::fileNamePart(location.location);
        auto text = [&](const char *name) {
            const QVariant v = m_model->value(row, QString::fromUtf8(name));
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
        if (row < 0 || m_model->value(row, QStringLiteral("id")).toLongLong() != id) {
            // Only the rows already read: the played row was one of them, unless
            // a new search has replaced the list since.
            row = -1;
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
        const QString path = m_model->value(currentRow(), QStringLiteral("path")).toString();
        // The write and its flush to disk run off the window's thread; the
        // outcome is shown when it is known (showRepairOutcome).
        if (path.isEmpty())
            return;
        m_repairAccess = PendingAccess { path, AccessDetails::recording(*m_model, currentRow()) };
        m_repair->start(path, m_path ? m_path() : QString());
    });
}

void SearchPage::showRepairOutcome(const RecordingRepair::Result &result)
{
    // Nothing at all there gets no message and no entry.
    std::optional<AccessScope> access;
    if (m_repairAccess && (!result.error.isEmpty() || result.outcome == WaveRepair::Outcome::Repaired))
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
            CommentUpdate::check(text);
            refused.cancel();
        }
        m_saving = true;
        m_button4->setEnabled(false);
        m_worker->runShort(
            this,
            [id, text](RecordingsDb &db) {
                CommentUpdate::save(db, id, text);
                return QVariant();
            },
            [this, id, row, commentDetail](const QVariant &, const QString &error) {
                m_saving = false;
                AccessScope access(QStringLiteral("comentario"), QString::number(id), commentDetail);
                if (!error.isNull()) {
                    m_button4->setEnabled(m_commentEdited && !isSearching());
                    ErrorReport::show(error);
                    return;
                }
                // The grid and the comment search see the new text; the same
                // recording stays current, found at or near its old place.
                m_followId = id;
                m_followRow = row;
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
        if (fileName.isEmpty())
            return;
        AccessScope access(QStringLiteral("exportacao"), fileName,
                           { { QStringLiteral("formato"),
                               target.csv ? QStringLiteral("csv") : QStringLiteral("txt") },
                             { QStringLiteral("arquivo"), fileName } });
        if (target.csv) {
            exportCsv(fileName);
            access.set(QStringLiteral("registros"), m_model->rowCount());
            return;
        }
        ExportProgress progress(this);
        const ResultExport::Outcome outcome = ResultExport::exportAll(
            *m_model, fileName, [&](int done, int total) { return progress.report(done, total); });
        access.set(QStringLiteral("registros"), outcome.last + 1);
        setCurrentRow(outcome.last);
        // A whole export ends in silence; lost lines are told once, here.
        if (outcome.failed())
            reportExportFailure(outcome.message(fileName));
    });
}

void SearchPage::reportExportFailure(const QString &text)
{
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

void SearchPage::buildGridMenu()
{
    GridOptionsMenu::Handlers handlers;
    handlers.play = [this] {
        DBGrid6DblClick();
    };
    handlers.copyRow = [this] {
        copyCurrentRow();
    };
    handlers.verify = [this] {
        Button6Click();
    };
    handlers.openFolder = [this] {
        openRecordingFolder();
    };
    handlers.exportTxt = [this] {
        Button10Click();
    };
    m_gridMenu = new GridOptionsMenu(m_grid, std::move(handlers));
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
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (!m_grid->isColumnHidden(c))
            columns.append({ c, m_model->headerData(c, Qt::Horizontal).toString() });
    }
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
