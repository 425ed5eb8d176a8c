// The page's widgets, their connections and the grid's columns; the
// handlers are in SearchPage.cpp.
#include "archive/ColumnFit.h"
#include "archive/CommentMarks.h"
#include "archive/GridOptionsMenu.h"
#include "archive/RecordingSearch.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "archive/SearchStatement.h"
#include "core/DesignName.h"
#include "core/ErrorReport.h"
#include "core/widgets/UpperCaseLineEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// The object names given here are the design's widget names ("Player", "DBGrid6", "Button1"…),
// which the header's slots also use.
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
    // No report kind is chosen when the page opens.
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
        // In Qt's mask "0" is an optional digit and "9" a required one, so the hour takes one or
        // two digits and minutes two; "_" fills the blanks.
        h->setInputMask(QStringLiteral("09:99;_"));
        h->setMaximumWidth(60);
    }
    m_edVariavel = named(new UpperCaseLineEdit(this), "edVariavel");
    m_button1 = named(new QPushButton(QStringLiteral("Pesquisa"), this), "Button1");
    m_cancel = named(new QPushButton(QStringLiteral("Cancelar"), this), "btCancelarPesquisa");
    // Hidden until a search runs; while a statement runs it stands beside the search button as the
    // way to end it.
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
    // The free-text field in column 5 takes all spare width; the other inputs keep their size.
    inputs->setColumnStretch(5, 1);
    layout->addLayout(inputs);

    m_grid = named(new QTableView(this), "DBGrid6");
    // The model is set before the menu and before the selectionModel() connection below, since the
    // view's selection model belongs to the model it was given.
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setShowGrid(false);
    m_grid->setToolTip(QStringLiteral("Clique com o botão direito para opções"));
    buildGridMenu();
    // Widths come only from applyGridLayout and sections cannot be dragged, so the column order
    // set there stays as it was placed.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    QFont titles = m_grid->horizontalHeader()->font();
    titles.setBold(true);
    m_grid->horizontalHeader()->setFont(titles);
    // Rows are the font's height plus 4 pixels, so the grid packs more lines than the style's
    // default.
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
    // Off until the user edits the comment; the textChanged handler below turns it on.
    m_button4->setEnabled(false);
    m_button6 = named(new QPushButton(QStringLiteral("Verifica Arquivo"), this), "Button6");
    m_button10 = named(new QPushButton(QStringLiteral("Exporta txt"), this), "Button10");
    buttons->addWidget(m_button4);
    buttons->addWidget(m_button6);
    buttons->addWidget(m_button10);
    auto *btAcessos = named(new QPushButton(QStringLiteral("Acessos"), this), "btAcessos");
    // Signal to signal: the page does nothing itself, the window that listens to
    // accessLogRequested opens the viewer.
    connect(btAcessos, &QPushButton::clicked, this, &SearchPage::accessLogRequested);
    buttons->addWidget(btAcessos);
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    connect(m_button1, &QPushButton::clicked, this, &SearchPage::Button1Click);
    connect(m_cancel, &QPushButton::clicked, this, &SearchPage::btCancelarPesquisaClick);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc works while focus is anywhere inside the page, not only on the cancel button.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &SearchPage::btCancelarPesquisaClick);
    m_elapsed = new QTimer(this);
    // Ticks once a second while a search runs so that showElapsed can count seconds in the status
    // text.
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
    // Every reset brings the columns back as the model lists them, so the hiding, moving and
    // widths are applied again each time.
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
        // Text the page loads itself is passed over through m_loadingComment; only a user's edit
        // marks the comment edited, and saving stays off during a search or a save.
        if (m_loadingComment)
            return;
        m_commentEdited = true;
        m_button4->setEnabled(!isSearching() && !m_saving);
    });
}

bool SearchPage::eventFilter(QObject *watched, QEvent *event)
{
    // The double-click is consumed here, so the view does nothing of its own with it and an empty
    // area opens the current row too.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        DBGrid6DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchPage::applyGridLayout()
{
    // A model without the Sentido column (for example, a reset with no columns yet) leaves the
    // grid as it is.
    if (m_model->columnCount() <= Sentido)
        return;
    // The key columns, the file path and the comment are kept in the model for the handlers but
    // not shown.
    for (int c : { IdReg, Id, Path, Obs })
        m_grid->setColumnHidden(c, true);
    QHeaderView *header = m_grid->horizontalHeader();
    // Sentido moves to the visual place Bilhete had, so it shows just before Bilhete, whose
    // section shifts one place right.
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
        // A column without a widest value relies only on its title's size hint.
        const int value = d.widestValue.isEmpty()
            ? 0
            : m_grid->fontMetrics().horizontalAdvance(d.widestValue) + padding;
        // Each column's minimum is the larger of its title's hint and its widest value plus
        // padding; with a focus-frame margin of 2, padding is 2×(2+1) = 6 pixels.
        columns.append({ d.design, std::max(header->sectionSizeHint(d.column), value) });
    }
    const QList<int> widths = ColumnFit::widths(columns, header->defaultSectionSize());
    // The widths come back in the order of design, so the i-th width goes to design[i]'s column.
    for (qsizetype i = 0; i < widths.size(); ++i)
        m_grid->setColumnWidth(design[i].column, widths.at(i));
}

QString SearchPage::widestDigits(const QString &pattern) const
{
    const QFontMetrics metrics = m_grid->fontMetrics();
    QChar widest = QLatin1Char('0');
    // Only a strictly wider digit replaces the current one, so on ties the lower digit stays and
    // with equal widths '0' itself is used; if '4' is widest, "00:00:00" becomes "44:44:44".
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    }
    QString text = pattern;
    text.replace(QLatin1Char('0'), widest);
    return text;
}

void SearchPage::buildGridMenu()
{
    // The menu reuses the same slots as the double-click and the buttons, so each action behaves
    // the same from either place.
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
