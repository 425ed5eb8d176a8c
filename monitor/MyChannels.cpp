/*
 * Keeps the supervisor's own set of channels, "Meus canais". Its text is read from and written to
 * the settings store under one value name, parsed by ChannelSubset, and applied by showing a
 * RowDimmer over each row outside the set. The editor commits on editingFinished and each row's
 * context menu adds or removes its channel; a changed text is stored and then applied. A second
 * summary label counts the set's channels per BoardSummary category and follows each change of the
 * board summary. A text that does not parse shows its reason under the editor and changes nothing
 * on commit.
 */
#include "monitor/MyChannels.h"

#include "core/DesignName.h"
#include "core/ErrorReport.h"
#include "monitor/BoardSummary.h"
#include "monitor/ChannelBoard.h"
#include "monitor/ChannelRow.h"
#include "settings/SettingsStore.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <exception>

namespace {

const QString kValueName = QStringLiteral("MeusCanais");

// Laid over a row of another channel: a wash of the row's own background
// fades its texts and lamp in the drawing only. It takes no clicks, so the
// row's double-click and context menu work through it.
class RowDimmer final : public QWidget
{
public:
    explicit RowDimmer(QWidget *row)
        : QWidget(row)
    {
        // Clicks pass through to the row beneath, so its double-click and menu still work.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt does not clear the dimmer's background, so only the translucent wash is drawn over
        // the row.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(row->rect());
        // Covers the row now; the filter on the row keeps it covering after each resize.
        row->installEventFilter(this);
        // Stays hidden until apply finds the row's channel outside the set.
        hide();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(static_cast<QWidget *>(watched)->rect());
        // False lets the row handle its own resize as usual.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor wash = palette().color(QPalette::Window);
        // setAlphaF takes kDimming as the wash's opacity between 0 and 1.
        wash.setAlphaF(float(MyChannels::kDimming));
        painter.fillRect(rect(), wash);
    }
};

// The second summary shares the status bar with the first: where both do
// not fit the window's width, it ends in "…" and shows whole as a tooltip,
// rather than being cut or widening the window.
class ElidingLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override
    {
        // The layout may narrow the label down to the width of "Meus canais…" and no further.
        return { fontMetrics().horizontalAdvance(QStringLiteral("Meus canais…")),
                 QLabel::minimumSizeHint().height() };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect box = contentsRect();
        // Eliding happens only in drawing, so text() keeps the whole line for the tooltip and for
        // the comparison in updateSummary.
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

} // namespace

MyChannels::MyChannels(ChannelBoard *board, BoardSummary *summary, QObject *parent)
    : QObject(parent)
    , m_board(board)
    , m_summary(summary)
{
    // One dimmer per row, appended in channel order so m_dimmers.at(n - 1) belongs to channel n.
    for (int n = 1; n <= Channels::kCount; ++n) {
        ChannelRow *row = board->row(n);
        auto *dimmer = new RowDimmer(row);
        m_dimmers.append(dimmer);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is built at each request, so its action follows the set as it is then;
        // WA_DeleteOnClose frees it once it closes.
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, n](const QPoint &at) {
            QMenu *menu = rowMenu(n, row);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(row->mapToGlobal(at));
        });
    }
    // Each change of the board summary's counts refreshes this label.
    connect(summary, &BoardSummary::changed, this, &MyChannels::updateSummary);
}

void MyChannels::buildEditor(QWidget *group)
{
    auto *box = new QWidget(group);
    auto *form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    m_editor = named(new QLineEdit(box), "edMeusCanais");
    m_editor->setPlaceholderText(QStringLiteral("todos os 40"));
    // Text read by an earlier load reaches the editor through m_storedText.
    m_editor->setText(m_storedText);
    auto *caption = new QLabel(QStringLiteral("&Meus canais"), box);
    caption->setBuddy(m_editor);
    form->addRow(caption, m_editor);
    auto *example = new QLabel(
        QStringLiteral("Exemplo: 1-10,15,22-24. Vazio: todos os 40. Vale ao sair do campo."), box);
    example->setTextFormat(Qt::PlainText);
    example->setWordWrap(true);
    form->addRow(QString(), example);
    m_reason = named(new QLabel(box), "lbMeusCanaisMotivo");
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    QPalette warning = m_reason->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 0, 32));
    m_reason->setPalette(warning);
    m_reason->hide();
    form->addRow(QString(), m_reason);
    m_editor->setAccessibleName(QStringLiteral("Meus canais"));

    // Not at every keystroke: a half-typed "1-" would dim 39 rows.
    connect(m_editor, &QLineEdit::editingFinished, this, [this] { commit(m_editor->text()); });

    QLayout *layout = group->layout();
    // Uses the group's layout when it has one, otherwise gives it a vertical layout.
    if (!layout)
        layout = new QVBoxLayout(group);
    layout->addWidget(box);
}

QLabel *MyChannels::buildSummaryLabel(QWidget *parent)
{
    m_summaryLabel = named(new ElidingLabel(parent), "lbResumoMeus");
    m_summaryLabel->setTextFormat(Qt::PlainText);
    updateSummary();
    return m_summaryLabel;
}

std::array<int, 5> MyChannels::counts() const
{
    std::array<int, BoardSummary::kCategories> counts {};
    for (int n = 1; n <= Channels::kCount; ++n) {
        // Channels outside the set are not counted; each one inside adds to its category's slot,
        // indexed by the category's value.
        if (m_subset.contains(n))
            ++counts.at(int(m_summary->category(n)));
    }
    return counts;
}

QString MyChannels::summaryText() const
{
    using C = BoardSummary::Category;
    const std::array<int, BoardSummary::kCategories> counts = this->counts();
    return QStringLiteral("Meus canais (%1) — Em ligação: %2 · Livres: %3 · Tempo excedido: %4 · "
                          "Ociosos: %5 · Desabilitados: %6")
        .arg(m_subset.count())
        .arg(counts[int(C::EmLigacao)])
        .arg(counts[int(C::Livre)])
        .arg(counts[int(C::TempoExcedido)])
        .arg(counts[int(C::Ocioso)])
        .arg(counts[int(C::Desabilitado)]);
}

void MyChannels::updateSummary()
{
    // Does nothing until buildSummaryLabel has made the label.
    if (!m_summaryLabel)
        return;
    // Hidden while the set is all channels, and no counts are made then.
    m_summaryLabel->setVisible(!m_subset.isAll());
    if (m_subset.isAll())
        return;
    const QString text = summaryText();
    // Text and tooltip are set only when the text differs, so summary changes that leave the
    // counts equal do not touch the label; the tooltip is escaped because tooltips may render rich
    // text.
    if (m_summaryLabel->text() != text) {
        m_summaryLabel->setText(text);
        m_summaryLabel->setToolTip(text.toHtmlEscaped());
    }
}

void MyChannels::load()
{
    QString text;
    try {
        text = SettingsStore().read(kValueName);
    } catch (const std::exception &) {
        // Not text: all 40.
    }
    m_storedText = text;
    if (m_editor)
        m_editor->setText(text);
    const ChannelSubset::Parsed parsed = ChannelSubset::parse(text);
    // A hand-edited store may hold anything: it is shown with its reason and
    // counts as all 40 until the user mends it.
    showReason(parsed.reason);
    apply(parsed.subset.value_or(ChannelSubset()));
}

bool MyChannels::commit(const QString &text)
{
    const ChannelSubset::Parsed parsed = ChannelSubset::parse(text);
    showReason(parsed.reason);
    // An invalid text leaves the set and the store as they were, with its reason shown.
    if (!parsed.subset)
        return false;
    // A text equal to the stored one is applied without a write, as when the field is left
    // unchanged.
    if (text != m_storedText)
        storeAndApply(*parsed.subset, text);
    else
        apply(*parsed.subset);
    return true;
}

void MyChannels::storeAndApply(const ChannelSubset &subset, const QString &text)
{
    bool stored = false;
    ErrorReport::guarded([&] {
        SettingsStore().write(kValueName, text);
        // stored turns true only once write has returned.
        stored = true;
    });
    // A store that refuses the value leaves the supervisor's view as it was
    // shown: the report says the value was not kept.
    if (stored)
        m_storedText = text;
    // The set is applied even when the store refused it.
    apply(subset);
}

QMenu *MyChannels::rowMenu(int channel, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // While the set is all channels every row offers removal; otherwise rows in the set offer
    // removal and the rest offer inclusion.
    const bool mine = !m_subset.isAll() && m_subset.contains(channel);
    if (mine || m_subset.isAll()) {
        QAction *remove = menu->addAction(QStringLiteral("Remover de meus canais"));
        // Removal is disabled when one channel remains, and the handler checks isEmpty as well, so
        // the set never becomes empty.
        remove->setEnabled(m_subset.count() > 1);
        connect(remove, &QAction::triggered, this, [this, channel] {
            const ChannelSubset next = m_subset.without(channel);
            if (next.isEmpty())
                return;
            if (m_editor)
                m_editor->setText(next.text());
            storeAndApply(next, next.text());
            // Clears a reason left by an earlier invalid edit, since the editor now holds a valid
            // text.
            showReason({});
        });
    } else {
        QAction *include = menu->addAction(QStringLiteral("Incluir em meus canais"));
        connect(include, &QAction::triggered, this, [this, channel] {
            const ChannelSubset next = m_subset.with(channel);
            if (m_editor)
                m_editor->setText(next.text());
            storeAndApply(next, next.text());
            showReason({});
        });
    }
    return menu;
}

void MyChannels::showReason(const QString &reason)
{
    if (!m_reason)
        return;
    m_reason->setText(reason);
    m_reason->setVisible(!reason.isEmpty());
}

void MyChannels::apply(const ChannelSubset &subset)
{
    // Compared before the assignment: dimmers and summary are refreshed every time, but changed is
    // emitted only for a different set.
    const bool same = subset == m_subset;
    m_subset = subset;
    for (int n = 1; n <= Channels::kCount; ++n)
        m_dimmers.at(n - 1)->setVisible(!subset.isAll() && !subset.contains(n));
    updateSummary();
    if (!same)
        Q_EMIT changed(m_subset);
}
