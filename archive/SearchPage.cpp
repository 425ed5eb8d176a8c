#include "archive/SearchPage.h"

#include "archive/AccessDetails.h"
#include "archive/ColumnFit.h"
#include "archive/CommentMarks.h"
#include "archive/CommentUpdate.h"
#include "archive/CsvExport.h"
#include "archive/ExportProgress.h"
#include "archive/GridOptionsMenu.h"
#include "archive/Play2Form.h"
#include "archive/RecordingLocation.h"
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
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Statements block the user-interface thread; the cursor says so.
class WaitCursor final
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    Q_DISABLE_COPY_MOVE(WaitCursor)
};

enum Column { IdReg, Ramal, Id, Data, Hora, Duracao, Numero, Bilhete, Path, Obs, Sentido };

} // namespace

SearchPage::SearchPage(RecordingsDb *db, QWidget *parent)
    : QWidget(parent)
    , m_db(db)
    , m_model(new RecordingsModel(this))
    // The search's own messages are notices: choose a kind, the connection is closed.
    , m_search(new RecordingSearch(db, m_model, [](const QString &m) {
        ErrorReport::show(m, ErrorReport::Severity::Warning);
    }))
{
    m_chooser = &ExportDialog::choose;
    m_runner = [](TPlay2Form *form) {
        form->show();
        form->activateWindow();
    };
    buildWidgets();
}

SearchPage::~SearchPage()
{
    delete m_search;
}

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
    connect(m_button4, &QPushButton::clicked, this, &SearchPage::Button2Click);
    connect(m_button6, &QPushButton::clicked, this, &SearchPage::Button6Click);
    connect(m_button10, &QPushButton::clicked, this, &SearchPage::Button10Click);
    // A double-click anywhere in the grid opens the current row, also on an
    // empty list (which then opens an empty player).
    m_grid->viewport()->installEventFilter(this);
    connect(m_model, &QAbstractItemModel::modelReset, this, &SearchPage::applyGridLayout);
    // A large list arrives in slices after the first screen: the count
    // follows it, and a read that fails half-way is told, not hidden.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &SearchPage::updateCount);
    connect(m_model, &RecordingsModel::readFailed, this,
            [](const QString &message) { ErrorReport::show(message); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            ErrorReport::guardedSlot(this, &SearchPage::showCurrentComment));
    m_marks = new CommentMarks(m_coment, this);
    connect(m_marks, &CommentMarks::seekRequested, this, [this](qint64 ms) {
        if (m_openPlayer)
            m_openPlayer->seek(ms);
    });
    connect(m_coment, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loadingComment)
            m_button4->setEnabled(true);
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
void SearchPage::setPlayerRunner(PlayerRunner runner)
{
    m_runner = std::move(runner);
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
    if (!m_model->isOpen()) {
        m_lbregistros->clear();
        return;
    }
    // While the list still streams in, this is the count so far.
    m_lbregistros->setText(QString::number(m_model->rowCount()));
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
        AccessScope access(QStringLiteral("pesquisa"), AccessDetails::searchTarget(inputs),
                           AccessDetails::search(inputs));
        try {
            WaitCursor wait;
            m_search->run(inputs);
        } catch (...) {
            updateCount();
            showCurrentComment();
            throw;
        }
        updateCount();
        access.set(QStringLiteral("registros"), m_model->rowCount());
        setCurrentRow(0);
        showCurrentComment();
    });
}

void SearchPage::DBGrid6DblClick()
{
    ErrorReport::guarded([this] {
        const int row = currentRow();
        AccessScope access(QStringLiteral("reproducao"),
                           AccessDetails::recordingTarget(*m_model, row),
                           AccessDetails::recording(*m_model, row));
        access.expectDone(); // a restricted or unanswered call only gets a notice
        const QString noFile
            = QStringLiteral("Nenhum arquivo foi selecionado, por favor selecione um aquivo.");
        const QVariant path = m_model->value(row, QStringLiteral("path"));
        if (!path.isNull() && path.toString().isEmpty()) {
            ErrorReport::show(noFile, ErrorReport::Severity::Warning);
            return;
        }
        if (m_model->value(row, QStringLiteral("ramal")).toString() == QLatin1String("Restr")) {
            ErrorReport::show(QStringLiteral("Não há registro de áudio para ramais restritos."),
                              ErrorReport::Severity::Information);
            return;
        }
        const QString directory = m_path ? m_path() : QString();
        const QString stored = path.toString();
        const QString location = RecordingLocation::map(stored, directory);
        if (stored == QStringLiteral("Não Atendida")) {
            ErrorReport::show(QStringLiteral("Este registro não refere-se a uma gravação.\r\n"
                                             "E sim a uma ligação não atendida."),
                              ErrorReport::Severity::Information);
            return;
        }

        // One player at a time: a new recording replaces the one playing.
        if (m_openPlayer)
            m_openPlayer->close();
        auto *form = new TPlay2Form(window());
        form->setAttribute(Qt::WA_DeleteOnClose);
        m_openPlayer = form;
        m_playedId = m_model->value(row, QStringLiteral("id"));
        connect(form, &TPlay2Form::markRequested, this,
                ErrorReport::guardedSlot(this, &SearchPage::markPlayedRecording));
        PlayerDetails details;
        details.file = RecordingLocation::fileNamePart(location);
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
        form->setDetails(details);
        form->play(RecordingLocation::forThisSystem(location));
        m_runner(form);
        access.done();
    });
}

void SearchPage::markPlayedRecording(qint64 milliseconds)
{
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
}

void SearchPage::Button6Click()
{
    ErrorReport::guarded([this] {
        if (!m_model->isOpen()) {
            ErrorReport::show(QStringLiteral("Por favor selecione um arquivo."),
                              ErrorReport::Severity::Warning);
            return;
        }
        const QString path = m_model->value(currentRow(), QStringLiteral("path")).toString();
        // Nothing at all there: no message. A link, even a dangling one, is
        // something, and the repair refuses it aloud.
        if (path.isEmpty() || (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()))
            return;
        AccessScope access(QStringLiteral("reparo"), path,
                           AccessDetails::recording(*m_model, currentRow()));
        WaveRepair::repairFile(path);
        ErrorReport::show(QStringLiteral("Arquivo corrigido, tente executa-lo novamente."),
                          ErrorReport::Severity::Information);
    });
}

void SearchPage::Button2Click()
{
    ErrorReport::guarded([this] {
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
        AccessScope access(
            QStringLiteral("comentario"), QString::number(id),
            AccessDetails::comment(m_model->value(row, QStringLiteral("obs")).toString(), text));
        {
            WaitCursor wait;
            CommentUpdate::save(*m_db, id, text);
            m_search->refresh();
        }
        updateCount();
        // Keep the same recording current; a refreshed list keeps its order,
        // so it is found at or near its old place.
        int again = 0;
        for (int r = 0; r <= row + 256; ++r) {
            while (r >= m_model->rowCount() && m_model->canFetchMore())
                m_model->readMore();
            if (r >= m_model->rowCount())
                break;
            if (m_model->value(r, QStringLiteral("id")).toLongLong() == id) {
                again = r;
                break;
            }
        }
        setCurrentRow(again);
        showCurrentComment();
        m_button4->setEnabled(false);
    });
}

void SearchPage::Button10Click()
{
    ErrorReport::guarded([this] {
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
        const int last = ResultExport::exportAll(
            *m_model, fileName, [&](int done, int total) { return progress.report(done, total); });
        access.set(QStringLiteral("registros"), last + 1);
        setCurrentRow(last);
    });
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
        const QString location = RecordingLocation::map(
            m_model->value(row, QStringLiteral("path")).toString(), directory);
        const QFileInfo folder(
            QFileInfo(RecordingLocation::forThisSystem(location)).absolutePath());
        if (location.isEmpty() || !folder.isDir()) {
            ErrorReport::show(QStringLiteral("A pasta da gravação não foi encontrada."));
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absoluteFilePath()));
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
    CsvExport::write(*m_model, fileName, columns,
                     [&](int done, int total) { return progress.report(done, total); });
}
