/*
 * Builds the access-log viewer: date, action and user filters, a table over AccessLogModel, three
 * status labels and a CSV export button. A filter request scans the log folder on a worker thread
 * through m_scan. showScan then fills the model, shows the chain state and adds new users to the
 * filter. If there is a database copy and an identity was set, it also asks the copy to compare.
 * Export hands a copy of the current index to another worker through m_export, reports the result
 * when it ends and records the export in the access log.
 */
#include "audit/AccessLogWindow.h"

#include "audit/AccessCsv.h"
#include "audit/AccessDbCopy.h"
#include "audit/AccessLogModel.h"
#include "core/AccessLog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Each action name is both the combo text and its data, and the filter matches that data against
// acao as written.
const char *const kActions[]
    = { "escuta_inicio", "escuta_fim", "pesquisa",       "reproducao",  "exportacao",
        "reparo",        "comentario", "conversa_salva", "configuracao" };

QString chooseCsv(QWidget *parent)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar registro de acessos"),
                                        QString(), QStringLiteral("*.csv"));
}

// Sets the object name and returns the widget with its own type, so creation and naming fit one
// line.
template<typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

AccessLogWindow::AccessLogWindow(const QString &folder, AccessDbCopy *copy, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_folder(folder)
    , m_copy(copy)
    , m_chooser(chooseCsv)
    , m_model(new AccessLogModel(this))
{
    setObjectName(QStringLiteral("frmAcessos"));
    setWindowTitle(QStringLiteral("Registro de acessos"));
    resize(960, 560);
    auto *layout = new QVBoxLayout(this);

    auto *filters = new QGridLayout;
    // The default period runs from one year ago to today.
    m_from = named(new QDateEdit(QDate::currentDate().addYears(-1), this), "edAcessosDe");
    m_to = named(new QDateEdit(QDate::currentDate(), this), "edAcessosAte");
    for (QDateEdit *d : { m_from, m_to }) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    m_acao = named(new QComboBox(this), "cbAcessosAcao");
    // Empty data on the first item means any action, because refresh passes currentData as the
    // filter.
    m_acao->addItem(QStringLiteral("Todas"), QString());
    for (const char *a : kActions)
        m_acao->addItem(QString::fromLatin1(a), QString::fromLatin1(a));
    m_usuario = named(new QComboBox(this), "cbAcessosUsuario");
    m_usuario->addItem(QStringLiteral("Todos"), QString());
    m_filter = named(new QPushButton(QStringLiteral("Filtrar"), this), "btAcessosFiltrar");
    filters->addWidget(new QLabel(QStringLiteral("De"), this), 0, 0);
    filters->addWidget(m_from, 1, 0);
    filters->addWidget(new QLabel(QStringLiteral("Até"), this), 0, 1);
    filters->addWidget(m_to, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("Ação"), this), 0, 2);
    filters->addWidget(m_acao, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("Usuário"), this), 0, 3);
    filters->addWidget(m_usuario, 1, 3);
    filters->addWidget(m_filter, 1, 4);
    filters->setColumnStretch(5, 1);
    layout->addLayout(filters);

    m_table = named(new QTableView(this), "tbAcessos");
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    m_total = named(new QLabel(this), "lbAcessosTotal");
    m_chain = named(new QLabel(this), "lbAcessosCadeia");
    m_database = named(new QLabel(this), "lbAcessosBanco");
    for (QLabel *l : { m_total, m_chain, m_database }) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
    }
    m_csv = named(new QPushButton(QStringLiteral("Exportar CSV"), this), "btAcessosCsv");
    auto *bottom = new QHBoxLayout;
    auto *labels = new QVBoxLayout;
    labels->addWidget(m_total);
    labels->addWidget(m_chain);
    labels->addWidget(m_database);
    bottom->addLayout(labels, 1);
    bottom->addWidget(m_csv, 0, Qt::AlignTop);
    layout->addLayout(bottom);

    connect(m_filter, &QPushButton::clicked, this, &AccessLogWindow::refresh);
    connect(m_csv, &QPushButton::clicked, this, &AccessLogWindow::btAcessosCsvClick);
    connect(&m_scan, &QFutureWatcher<AccessLogIndex>::finished, this, &AccessLogWindow::showScan);
    // Runs after every export: re-enables the button and shows either the exported count or the
    // error text the task returned.
    connect(&m_export, &QFutureWatcher<QString>::finished, this, [this] {
        m_csv->setEnabled(true);
        const QString error = m_export.result();
        m_total->setText(error.isEmpty()
                             ? QStringLiteral("%1 entradas exportadas.").arg(m_model->rowCount())
                             : error);
        Q_EMIT exported(error);
    });
    if (m_copy)
        connect(m_copy, &AccessDbCopy::stateChanged, this, &AccessLogWindow::showCopyState);
    // The copy state is shown once now and again on each stateChanged; the first scan starts at
    // once.
    showCopyState();
    refresh();
}

AccessLogWindow::~AccessLogWindow()
{
    // Waits for any running scan and export task before the watchers and the model are destroyed.
    m_scan.waitForFinished();
    m_export.waitForFinished();
}

void AccessLogWindow::setSaveFileChooser(SaveFileChooser chooser)
{
    m_chooser = std::move(chooser);
}

void AccessLogWindow::setIdentity(const QString &machine, const QString &login)
{
    m_machine = machine;
    m_login = login;
}

bool AccessLogWindow::isScanning() const
{
    return m_scan.isRunning();
}

void AccessLogWindow::refresh()
{
    // A request made during a scan is remembered, not started. showScan then discards that result
    // and scans again with the current filters.
    if (m_scan.isRunning()) {
        m_rescan = true;
        return;
    }
    AccessFilter filter { m_from->date(), m_to->date(), m_acao->currentData().toString(),
                          m_usuario->currentIndex() > 0 ? m_usuario->currentText() : QString() };
    m_total->setText(QStringLiteral("Lendo o registro..."));
    // folder and filter are captured by value, so the task reads no widget.
    m_scan.setFuture(QtConcurrent::run(
        [folder = m_folder, filter] { return AccessLogIndex::scan(folder, filter); }));
}

void AccessLogWindow::showScan()
{
    if (m_rescan) {
        m_rescan = false;
        refresh();
        return;
    }
    // setIndex resets the model, so the table drops its old rows and cached entries together.
    m_model->setIndex(m_scan.result());
    const AccessLogIndex &index = m_model->logIndex();
    m_total->setText(QStringLiteral("%1 entradas listadas.").arg(index.places().size()));
    m_chain->setText(index.chain().text());
    m_chain->setStyleSheet(
        index.chain().intact ? QString() : QStringLiteral("color: #b00000; font-weight: bold"));
    // New users join the filter; the one chosen stays.
    const QString chosen = m_usuario->currentIndex() > 0 ? m_usuario->currentText() : QString();
    // Users are only ever added, so a name seen in an earlier scan stays selectable.
    for (const QString &u : index.users()) {
        if (m_usuario->findText(u, Qt::MatchExactly) < 0)
            m_usuario->addItem(u, u);
    }
    if (!chosen.isEmpty())
        m_usuario->setCurrentIndex(m_usuario->findText(chosen, Qt::MatchExactly));
    Q_EMIT scanned();
    compareWithDatabase();
}

void AccessLogWindow::showCopyState()
{
    QString text
        = m_copy ? m_copy->stateText() : QStringLiteral("Cópia no banco de dados: desligada.");
    if (!m_compareText.isEmpty())
        text += QLatin1Char(' ') + m_compareText;
    m_database->setText(text);
}

void AccessLogWindow::compareWithDatabase()
{
    // Nothing is compared without a database copy or before setIdentity has given a machine.
    if (!m_copy || m_machine.isEmpty())
        return;
    m_copy->compare(m_machine, m_login, [this](const AccessDbStatements::Comparison &c) {
        if (!c.readable) {
            m_compareText = QStringLiteral("Sem leitura da tabela vorlan_acessos para comparar.");
        } else if (c.deletedOnServer.isEmpty() && c.deletedLocally.isEmpty()) {
            m_compareText = QStringLiteral("A tabela confere com o registro local (%1 entradas).")
                                .arg(c.serverRows);
        } else {
            m_compareText = QStringLiteral("Diferenças: %1 entradas apagadas da tabela, %2 "
                                           "apagadas do registro local.")
                                .arg(c.deletedOnServer.size())
                                .arg(c.deletedLocally.size());
            // At most five ids are listed: those gone from the table first, then those gone from
            // the local log.
            const QStringList first = (c.deletedOnServer + c.deletedLocally).mid(0, 5);
            m_compareText += QStringLiteral(" Ids: ") + first.join(QStringLiteral(", "));
        }
        // showCopyState appends m_compareText to the copy's own state text.
        showCopyState();
        Q_EMIT compared();
    });
}

void AccessLogWindow::btAcessosCsvClick()
{
    // No export starts while one is running or while a scan may still replace the model's index.
    if (m_export.isRunning() || m_scan.isRunning())
        return;
    const QString fileName = m_chooser ? m_chooser(this) : QString();
    // An empty name, from a cancelled dialog or from having no chooser, ends here.
    if (fileName.isEmpty())
        return;
    // The index is copied so the export reads the rows the table shows, and rows is counted now
    // for the record.
    const AccessLogIndex index = m_model->logIndex();
    const qsizetype rows = index.places().size();
    m_csv->setEnabled(false);
    m_total->setText(QStringLiteral("Exportando..."));
    m_export.setFuture(
        QtConcurrent::run([index, fileName] { return AccessCsv::write(index, fileName); }));
    // The export of the log is an access like any other.
    connect(
        &m_export, &QFutureWatcher<QString>::finished, this,
        [this, fileName, rows] {
            // This single-shot connection fires alongside the constructor's handler and then
            // disconnects. Each export is therefore recorded once, with its own file name and row
            // count, and an error from the task is passed as the failure.
            const QString error = m_export.result();
            AccessLog::record(QStringLiteral("exportacao"), fileName,
                              { { QStringLiteral("formato"), QStringLiteral("csv") },
                                { QStringLiteral("origem"), QStringLiteral("registro de acessos") },
                                { QStringLiteral("registros"), double(rows) },
                                { QStringLiteral("arquivo"), fileName } },
                              error.isEmpty() ? AccessLog::ok() : AccessLog::failed(error));
        },
        Qt::SingleShotConnection);
}
