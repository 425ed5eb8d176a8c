/*
 * Provides the reports tab. It reads a period and an optional extension, hands ReportQuery::run to
 * an injected runner, and shows the returned ReportData in six labels, the extensions table, the
 * weekday-by-hour map and two charts. Double-clicks on these turn into ReportDrill conditions
 * emitted through callsRequested. m_data and m_hasReport hold the last report shown: drills and
 * exports read them, and a failure clears them. m_generation makes the result callback ignore any
 * run other than the latest, and m_running keeps the buttons disabled while a run is pending.
 */
#include "reports/ReportsPage.h"

#include "core/AccessScope.h"
#include "core/DesignName.h"
#include "core/ErrorReport.h"
#include "core/VorlanError.h"
#include "reports/ExtensionTableModel.h"
#include "reports/HeatMapModel.h"
#include "reports/ReportCharts.h"
#include "reports/ReportCsv.h"
#include "reports/ReportDocument.h"
#include "reports/ReportQuery.h"
#include "reports/ReportText.h"

#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

ReportsPage::ReportsPage(Runner runner, QWidget *parent)
    : QWidget(parent)
    , m_runner(std::move(runner))
{
    named(this, "TabRelatorios");
    buildWidgets();
    const QDate today = QDate::currentDate();
    // The default period runs from the first day of the current month to today.
    setPeriod(QDate(today.year(), today.month(), 1), today);
    // The default chooser is a save dialog that starts on the PDF filter and returns the typed
    // name with the chosen filter. setExportChooser can replace it.
    m_chooser = [](QWidget *parentWidget) {
        QString chosen = pdfFilter();
        const QString name = QFileDialog::getSaveFileName(
            parentWidget, QStringLiteral("Exportar relatório"), QString(),
            pdfFilter() + QStringLiteral(";;") + csvFilter(), &chosen);
        return qMakePair(name, chosen);
    };
    // Called after buildWidgets, since it writes the labels and models built there.
    clearFigures();
}

QString ReportsPage::pdfFilter()
{
    return QStringLiteral("Relatório PDF (*.pdf)");
}

QString ReportsPage::csvFilter()
{
    return QStringLiteral("Planilha CSV (*.csv)");
}

void ReportsPage::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);

    auto *inputs = new QGridLayout;
    m_dtRelIni = named(new QDateEdit(this), "dtRelIni");
    m_dtRelFim = named(new QDateEdit(this), "dtRelFim");
    for (QDateEdit *d : { m_dtRelIni, m_dtRelFim }) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    m_edRelRamal = named(new QLineEdit(this), "edRelRamal");
    m_edRelRamal->setPlaceholderText(QStringLiteral("todos"));
    m_edRelRamal->setMaxLength(64);
    m_btGerarRelatorio = named(new QPushButton(QStringLiteral("Gerar"), this), "btGerarRelatorio");
    m_btRelExportar = named(new QPushButton(QStringLiteral("Exportar"), this), "btRelExportar");
    inputs->addWidget(new QLabel(QStringLiteral("Data Inicial"), this), 0, 0);
    inputs->addWidget(m_dtRelIni, 1, 0);
    inputs->addWidget(new QLabel(QStringLiteral("Data Final"), this), 0, 1);
    inputs->addWidget(m_dtRelFim, 1, 1);
    inputs->addWidget(new QLabel(QStringLiteral("Ramal"), this), 0, 2);
    inputs->addWidget(m_edRelRamal, 1, 2);
    inputs->addWidget(m_btGerarRelatorio, 1, 3);
    inputs->addWidget(m_btRelExportar, 1, 4);
    inputs->setColumnStretch(5, 1);
    layout->addLayout(inputs);

    auto *figures = new QGroupBox(QStringLiteral("Resumo"), this);
    auto *grid = new QGridLayout(figures);
    const QList<QPair<const char *, QString>> names {
        { "lbRelLigacoes", QStringLiteral("Ligações") },
        { "lbRelNaoAtendidas", QStringLiteral("Não atendidas") },
        { "lbRelTempoTotal", QStringLiteral("Tempo total") },
        { "lbRelMedia", QStringLiteral("Média") },
        { "lbRelMaisLonga", QStringLiteral("Mais longa") },
        { "lbRelSemDuracao", QStringLiteral("Sem duração") },
    };
    QList<QLabel *> labels;
    QFont big = font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    for (int i = 0; i < names.size(); ++i) {
        auto *caption = new QLabel(names.at(i).second, figures);
        // Value labels are plain text and selectable with the mouse.
        auto *value = named(new QLabel(figures), names.at(i).first);
        value->setTextFormat(Qt::PlainText);
        value->setFont(big);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        caption->setBuddy(value);
        grid->addWidget(caption, 0, i);
        grid->addWidget(value, 1, i);
        labels << value;
    }
    // The labels are taken by position, so this order must follow the names list above.
    m_lbRelLigacoes = labels.at(0);
    m_lbRelNaoAtendidas = labels.at(1);
    m_lbRelTempoTotal = labels.at(2);
    m_lbRelMedia = labels.at(3);
    m_lbRelMaisLonga = labels.at(4);
    m_lbRelSemDuracao = labels.at(5);
    m_lbRelNaoAtendidas->setToolTip(
        QStringLiteral("Clique duas vezes para ver as ligações não atendidas"));
    m_lbRelNaoAtendidas->setCursor(Qt::PointingHandCursor);
    // QLabel has no double-click signal, so eventFilter catches it.
    m_lbRelNaoAtendidas->installEventFilter(this);
    layout->addWidget(figures);

    auto *tables = new QSplitter(Qt::Horizontal, this);
    m_extensions = new ExtensionTableModel(this);
    m_tbRelRamais = named(new QTableView(tables), "tbRelRamais");
    m_tbRelRamais->setModel(m_extensions);
    m_tbRelRamais->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tbRelRamais->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tbRelRamais->verticalHeader()->hide();
    m_tbRelRamais->setToolTip(
        QStringLiteral("Clique duas vezes num ramal para ver as suas ligações"));
    auto *mapBox = new QWidget(tables);
    auto *mapLayout = new QVBoxLayout(mapBox);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    auto *mapHead = new QHBoxLayout;
    mapHead->addWidget(new QLabel(QStringLiteral("Mapa por dia da semana e hora:"), mapBox));
    m_cbRelMapa = named(new QComboBox(mapBox), "cbRelMapa");
    m_cbRelMapa->addItems({ QStringLiteral("Ligações"), QStringLiteral("Não atendidas") });
    mapHead->addWidget(m_cbRelMapa);
    mapHead->addStretch();
    mapLayout->addLayout(mapHead);
    m_map = new HeatMapModel(this);
    m_tbRelHoraSemana = named(new QTableView(mapBox), "tbRelHoraSemana");
    m_tbRelHoraSemana->setModel(m_map);
    m_tbRelHoraSemana->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tbRelHoraSemana->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tbRelHoraSemana->horizontalHeader()->setMinimumSectionSize(24);
    m_tbRelHoraSemana->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    mapLayout->addWidget(m_tbRelHoraSemana);
    tables->addWidget(m_tbRelRamais);
    tables->addWidget(mapBox);
    tables->setStretchFactor(0, 4);
    tables->setStretchFactor(1, 5);
    layout->addWidget(tables, 1);

    m_charts = new ReportCharts(this);
    auto *charts = new QSplitter(Qt::Horizontal, this);
    charts->addWidget(m_charts->dayView());
    charts->addWidget(m_charts->durationView());
    charts->setStretchFactor(0, 1);
    charts->setStretchFactor(1, 1);
    layout->addWidget(charts, 1);

    m_lbRelStatus = named(new QLabel(this), "lbRelStatus");
    m_lbRelStatus->setTextFormat(Qt::PlainText);
    m_lbRelStatus->setWordWrap(true);
    m_lbRelStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_lbRelStatus);

    connect(m_btGerarRelatorio, &QPushButton::clicked, this, &ReportsPage::btGerarRelatorioClick);
    connect(m_btRelExportar, &QPushButton::clicked, this, &ReportsPage::btRelExportarClick);
    connect(m_cbRelMapa, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 1 is "Não atendidas", the second entry added to the combo box.
        m_map->setMeasure(index == 1 ? HeatMapModel::Measure::Unanswered
                                     : HeatMapModel::Measure::Calls);
    });
    connect(m_tbRelRamais, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // Before a report exists, m_data is empty and there is nothing to drill into.
        if (!m_hasReport || !index.isValid())
            return;
        const ExtensionFigures &row = m_extensions->row(index.row());
        open(ReportDrill::extension(m_data.filter, row.extension, row.isNull));
    });
    connect(m_tbRelHoraSemana, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!m_hasReport || !index.isValid())
            return;
        // The map's rows are weekdays from Sunday and its columns are hours. When the map shows
        // unanswered calls, the drill keeps only those.
        open(ReportDrill::cell(m_data.filter, index.row(), index.column(),
                               m_map->measure() == HeatMapModel::Measure::Unanswered));
    });
    connect(m_charts, &ReportCharts::barActivated, this, [this](int index) {
        // The index comes from the charts and is checked against the bars of the report shown.
        if (m_hasReport && index >= 0 && index < m_data.bars.size())
            open(ReportDrill::bar(m_data.filter, m_data.bars.at(index)));
    });
}

void ReportsPage::setExportChooser(ExportChooser chooser)
{
    m_chooser = std::move(chooser);
}

void ReportsPage::setPeriod(const QDate &from, const QDate &to)
{
    m_dtRelIni->setDate(from);
    m_dtRelFim->setDate(to);
}

ReportFilter ReportsPage::filter() const
{
    // The ramal is trimmed; an empty ramal means every extension.
    return { m_dtRelIni->date(), m_dtRelFim->date(), m_edRelRamal->text().trimmed() };
}

void ReportsPage::setRunning(bool running)
{
    m_running = running;
    m_btGerarRelatorio->setEnabled(!running);
    // Export is enabled only when a report is shown and no run is pending.
    m_btRelExportar->setEnabled(!running && m_hasReport);
}

void ReportsPage::btGerarRelatorioClick()
{
    if (m_running)
        return;
    const ReportFilter f = filter();
    // A reversed period is refused before anything is sent to the runner.
    if (f.to < f.from) {
        showFailure(QStringLiteral("A data inicial é posterior à data final."));
        return;
    }
    if (!m_runner) {
        showFailure(
            QStringLiteral("Sem conexão com o banco de dados: o relatório não foi gerado."));
        return;
    }
    // Each run takes a new number. The callback compares it with m_generation so that a result
    // from any earlier run is dropped.
    const quint64 generation = ++m_generation;
    setRunning(true);
    m_lbRelStatus->setStyleSheet({});
    m_lbRelStatus->setText(QStringLiteral("Gerando o relatório de %1 a %2…")
                               .arg(ReportText::date(f.from), ReportText::date(f.to)));
    m_clock.start();
    m_runner(
        this, [f](RecordingsDb &db) { return QVariant::fromValue(ReportQuery::run(db, f)); },
        [this, generation](const QVariant &result, const QString &error) {
            if (generation != m_generation)
                return;
            setRunning(false);
            // Both an error text and a result that does not hold a ReportData are shown as a
            // failure. failureText gives foreign messages the no-connection head.
            if (!error.isEmpty() || !result.canConvert<ReportData>())
                showFailure(ReportQuery::failureText(error));
            else
                showReport(result.value<ReportData>(), m_clock.elapsed());
        });
}

void ReportsPage::showReport(const ReportData &data, qint64 milliseconds)
{
    // Kept so that later drills and exports use exactly the figures shown.
    m_data = data;
    m_hasReport = true;
    const CallFigures &t = data.totals;
    m_lbRelLigacoes->setText(ReportText::count(t.calls));
    m_lbRelNaoAtendidas->setText(ReportText::share(t.unanswered, t.calls));
    m_lbRelTempoTotal->setText(ReportText::duration(t.totalSeconds));
    m_lbRelMedia->setText(ReportText::duration(t.averageSeconds()));
    m_lbRelMaisLonga->setText(ReportText::duration(t.longestSeconds));
    m_lbRelSemDuracao->setText(ReportText::count(t.withoutDuration()));
    m_extensions->setRows(data.extensions);
    m_tbRelRamais->resizeColumnsToContents();
    m_map->setData(data);
    m_charts->show(data);
    m_lbRelStatus->setStyleSheet({});
    m_lbRelStatus->setText(ReportText::status(data, milliseconds));
    // Called after m_hasReport is set, so the export button becomes enabled.
    setRunning(false);
    Q_EMIT reportFinished(true);
}

void ReportsPage::clearFigures()
{
    m_hasReport = false;
    m_data = ReportData {};
    for (QLabel *l : { m_lbRelLigacoes, m_lbRelNaoAtendidas, m_lbRelTempoTotal, m_lbRelMedia,
                       m_lbRelMaisLonga, m_lbRelSemDuracao })
        l->setText(QStringLiteral("—"));
    m_extensions->setRows({});
    m_map->setData(ReportData {});
    m_charts->clear();
    // Re-applies the button states with m_hasReport now false, which disables export.
    setRunning(m_running);
}

void ReportsPage::showFailure(const QString &message)
{
    // The previous report is cleared, so neither drills nor export can reach figures that no
    // longer match the status line.
    clearFigures();
    m_lbRelStatus->setStyleSheet(QStringLiteral("color: #b00000"));
    m_lbRelStatus->setText(message);
    Q_EMIT reportFinished(false);
}

void ReportsPage::open(const ReportDrill &drill)
{
    Q_EMIT callsRequested(drill.condition, drill.values);
}

bool ReportsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lbRelNaoAtendidas && event->type() == QEvent::MouseButtonDblClick
        && m_hasReport) {
        open(ReportDrill::unanswered(m_data.filter));
        // The double-click is consumed once it has opened the unanswered calls.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString ReportsPage::exportFileName(const QString &typed, const QString &filter, bool *pdf)
{
    // A .pdf or .csv suffix typed in any case decides the format and keeps the name as typed.
    // Otherwise the chosen filter decides and its suffix is appended; for example, "mes" with the
    // CSV filter becomes "mes.csv".
    const QString suffix = QFileInfo(typed).suffix().toLower();
    if (suffix == QLatin1String("pdf") || suffix == QLatin1String("csv")) {
        *pdf = suffix == QLatin1String("pdf");
        return typed;
    }
    *pdf = filter != csvFilter();
    return typed + (*pdf ? QStringLiteral(".pdf") : QStringLiteral(".csv"));
}

void ReportsPage::exportTo(const QString &fileName, bool pdf)
{
    if (!pdf) {
        ReportCsv::write(m_data, fileName);
        return;
    }
    auto picture = [](QChartView *view) {
        // A page never shown has not laid its charts out yet.
        if (!view->isVisible() || view->width() < 300)
            view->resize(900, 380);
        // grab renders the chart view into a pixmap, which becomes the image placed in the PDF.
        return view->grab().toImage();
    };
    ReportDocument::writePdf(m_data, picture(m_charts->dayView()),
                             picture(m_charts->durationView()), fileName);
}

void ReportsPage::btRelExportarClick()
{
    if (!m_hasReport) {
        ErrorReport::show(QStringLiteral("Gere um relatório antes de exportá-lo."),
                          ErrorReport::Severity::Warning);
        return;
    }
    const auto [typed, chosen] = m_chooser(this);
    // An empty name means the chooser was cancelled.
    if (typed.isEmpty())
        return;
    // exportFileName always sets pdf; the initial value only gives it a definite state before the
    // call.
    bool pdf = true;
    const QString fileName = exportFileName(typed, chosen, &pdf);
    // The access log's entry takes the failure the report shows, if any.
    AccessScope access(
        QStringLiteral("exportacao"), fileName,
        { { QStringLiteral("formato"),
            pdf ? QStringLiteral("relatorio_pdf") : QStringLiteral("relatorio_csv") },
          { QStringLiteral("arquivo"), fileName },
          { QStringLiteral("registros"), qint64(m_data.totals.calls) } });
    // The status line changes only when guarded returns true.
    if (ErrorReport::guarded([&] { exportTo(fileName, pdf); }))
        m_lbRelStatus->setText(QStringLiteral("Relatório exportado para %1.").arg(fileName));
}
