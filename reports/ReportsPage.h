#pragma once

#include "reports/ReportData.h"
#include "reports/ReportDrill.h"

#include <QElapsedTimer>
#include <QVariant>
#include <QWidget>
#include <functional>

class ExtensionTableModel;
class HeatMapModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RecordingsDb;
class ReportCharts;

// The page "Relatórios": the archive's figures for a period at a glance,
// in figures, two tables and two charts, each of which opens the calls it
// counts. The statements run on the database worker through the injected
// runner; the page never holds a connection of its own.
class ReportsPage final : public QWidget
{
    Q_OBJECT

public:
    // The database worker's short statements: job runs on the worker's
    // thread with its connection, done on context's thread with the job's
    // result or the text of the failure it threw.
    using ShortJob = std::function<QVariant(RecordingsDb &db)>;
    using ShortDone = std::function<void(const QVariant &result, const QString &error)>;
    using Runner = std::function<void(QObject *context, ShortJob job, ShortDone done)>;
    // Seam for the export's save dialog: the file name (empty when
    // cancelled) and the chosen filter.
    using ExportChooser = std::function<QPair<QString, QString>(QWidget *parent)>;

    explicit ReportsPage(Runner runner, QWidget *parent = nullptr);

    static QString pdfFilter();
    static QString csvFilter();

    void setExportChooser(ExportChooser chooser);
    void setPeriod(const QDate &from, const QDate &to);
    ReportFilter filter() const;
    // The last report shown (empty before the first).
    const ReportData &report() const { return m_data; }
    bool isRunning() const { return m_running; }

    // The file an export writes and its format, from the typed name and
    // the chosen filter: a typed ".pdf" or ".csv" wins.
    static QString exportFileName(const QString &typed, const QString &filter, bool *pdf);
    // Writes the shown report; throws VorlanError.
    void exportTo(const QString &fileName, bool pdf);

public Q_SLOTS:
    void btGerarRelatorioClick();
    void btRelExportarClick();

Q_SIGNALS:
    // The calls behind a figure, for the search grid: the condition that
    // follows its select list and FROM clause, and its bound values.
    void callsRequested(const QString &condition, const QVariantMap &values);
    // A report was shown or failed (for tests and the event log).
    void reportFinished(bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void showReport(const ReportData &data, qint64 milliseconds);
    void showFailure(const QString &message);
    void clearFigures();
    void open(const ReportDrill &drill);
    void setRunning(bool running);

    Runner m_runner;
    ExportChooser m_chooser;
    ReportData m_data;
    bool m_hasReport = false;
    bool m_running = false;
    quint64 m_generation = 0;
    QElapsedTimer m_clock;

    QDateEdit *m_dtRelIni = nullptr;
    QDateEdit *m_dtRelFim = nullptr;
    QLineEdit *m_edRelRamal = nullptr;
    QPushButton *m_btGerarRelatorio = nullptr;
    QPushButton *m_btRelExportar = nullptr;
    QLabel *m_lbRelLigacoes = nullptr;
    QLabel *m_lbRelNaoAtendidas = nullptr;
    QLabel *m_lbRelTempoTotal = nullptr;
    QLabel *m_lbRelMedia = nullptr;
    QLabel *m_lbRelMaisLonga = nullptr;
    QLabel *m_lbRelSemDuracao = nullptr;
    QTableView *m_tbRelRamais = nullptr;
    QTableView *m_tbRelHoraSemana = nullptr;
    QComboBox *m_cbRelMapa = nullptr;
    QLabel *m_lbRelStatus = nullptr;
    ExtensionTableModel *m_extensions = nullptr;
    HeatMapModel *m_map = nullptr;
    ReportCharts *m_charts = nullptr;
};
