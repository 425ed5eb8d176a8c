/*
 * Plays one recording in a fixed-size tool dialog through RecordingPlayback. A black area holds
 * the waveform, position slider, transport, speed and volume, and a strip below shows the
 * recording's details. The build methods create and wire the widgets. Playback signals drive the
 * play button text, the slider range, the waveform and the time label through showPosition. Seeks
 * from the user go through seek, which also shows the new position at once. Volume and speed come
 * from PlayerPreferences before anything plays and are stored back when they change. play needs
 * the layouts activated so that the waveform's width sets the number of peaks. Playback stops on
 * close and on destruction.
 */
#include "player/Play2Form.h"

#include "core/DesignName.h"
#include "core/ErrorReport.h"
#include "core/TimeText.h"
#include "player/PlaybackSpeed.h"
#include "player/PlayerPreferences.h"
#include "player/RecordingPlayback.h"
#include "player/WaveformView.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>
#include <functional>

namespace {

// Makes a named button with a tooltip.
QPushButton *button(const QString &text, const char *name, const QString &tip, QWidget *parent)
{
    auto *b = named(new QPushButton(text, parent), name);
    // Enter must not press a player button behind the supervisor's back.
    b->setAutoDefault(false);
    b->setToolTip(tip);
    return b;
}

// The window keeps the design's fixed width, drawn for another platform's
// font: when the details would be cut with their widest values in place,
// they take a smaller font.
void fitToWidth(QLayout *layout, int width, const QList<QLabel *> &labels,
                const QList<std::pair<QLabel *, QString>> &widest)
{
    // Sample texts of the widest expected values are put in place, so the minimum width measured
    // is the worst case.
    for (const auto &[label, text] : widest)
        label->setText(text);
    QFont font = labels.constFirst()->font();
    // The font shrinks 0.5 pt at a time, down to 6 pt, until the layout's minimum width fits. For
    // example, 9 pt at a minimum of 372 against 350 drops to 8.5 pt, 8 pt and so on. invalidate
    // makes minimumSize measure the new fonts.
    while (layout->minimumSize().width() > width && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        for (QLabel *label : labels)
            label->setFont(font);
        layout->invalidate();
    }
    // The samples are cleared again, so the labels stay empty until setDetails.
    for (const auto &[label, text] : widest)
        label->clear();
}
} // namespace

TPlay2Form::TPlay2Form(QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , m_playback(new RecordingPlayback(this))
{
    named(this, QStringLiteral("Play2Form"));
    setWindowTitle(QStringLiteral("VORLAN - Player"));
    // 350x380 fixed: the media area (257) and strip (89) take 346, and the stretch takes the
    // remaining 34.
    setFixedSize(350, 380);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *media = named(new QFrame(this), "WindowsMediaPlayer1");
    media->setFixedHeight(257);
    media->setStyleSheet(QStringLiteral("#WindowsMediaPlayer1 { background: black; } "
                                        "#WindowsMediaPlayer1 QLabel { color: white; }"));
    buildMediaArea(media);
    layout->addWidget(media);
    auto *strip = named(new QFrame(this), "GradientPanel1");
    strip->setFixedHeight(89);
    strip->setStyleSheet(
        QStringLiteral("#GradientPanel1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 rgb(188,186,194), stop:1 rgb(224,223,227)); }"));
    buildDetails(strip);
    layout->addWidget(strip);
    layout->addStretch(1);
    buildKeys();

    // Centred on the parent's top-level window when there is one.
    if (parent) {
        const QRect outer = parent->window()->geometry();
        move(outer.center() - QPoint(width() / 2, height() / 2));
    }
}

TPlay2Form::~TPlay2Form()
{
    // The dialog's playback is stopped when it is destroyed as well as on close.
    m_playback->stop();
}

void TPlay2Form::buildMediaArea(QWidget *area)
{
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    m_onda = named(new WaveformView(area), "Onda");
    m_onda->setToolTip(QStringLiteral("Clique ou arraste para ir a um ponto da gravação "
                                      "(Home: volta ao início)"));
    layout->addWidget(m_onda, 1);
    m_position = named(new QSlider(Qt::Horizontal, area), "sbPosicao");
    m_position->setToolTip(QStringLiteral("Posição da gravação (Home: volta ao início)"));
    layout->addWidget(m_position);
    buildControls(area, layout);

    // The button names the next action: Pausar while playing, Tocar in any other state.
    connect(m_playback, &RecordingPlayback::stateChanged, this, [this](RecordingPlayback::State s) {
        m_playPause->setText(s == RecordingPlayback::State::Playing ? QStringLiteral("Pausar")
                                                                    : QStringLiteral("Tocar"));
    });
    connect(m_playback, &RecordingPlayback::durationChanged, this, [this](qint64 d) {
        // QSlider works in int, so the range is clamped to INT_MAX milliseconds (about 24.8 days)
        // rather than overflowing.
        m_position->setRange(0, int(qMin<qint64>(d, INT_MAX)));
        m_onda->setDuration(d);
        // Shown again so that the total in the time label takes the new duration.
        showPosition(m_playback->position());
    });
    connect(m_playback, &RecordingPlayback::positionChanged, this, &TPlay2Form::showPosition);
    connect(m_playback, &RecordingPlayback::loaded, this,
            [this] { m_onda->setPeaks(m_playback->peaks()); });
    connect(m_playback, &RecordingPlayback::refused, this,
            [](const QString &message) { ErrorReport::show(message); });
    // sliderMoved fires only for a user drag, so showPosition's setValue does not loop back into
    // seek.
    connect(m_position, &QSlider::sliderMoved, this, &TPlay2Form::seek);
    connect(m_onda, &WaveformView::seekRequested, this, &TPlay2Form::seek);
}

void TPlay2Form::buildControls(QWidget *area, QVBoxLayout *layout)
{
    auto *transport = new QHBoxLayout;
    m_voltar = button(QStringLiteral("\u221210 s"), "btVoltar",
                      QStringLiteral("Volta 10 segundos (seta para a esquerda)"), area);
    m_playPause = button(QStringLiteral("Pausar"), "btPlayPause",
                         QStringLiteral("Toca ou pausa a gravação (Espaço)"), area);
    m_avancar = button(QStringLiteral("+10 s"), "btAvancar",
                       QStringLiteral("Avança 10 segundos (seta para a direita)"), area);
    m_time = named(new QLabel(QStringLiteral("00:00:00 / 00:00:00"), area), "lbTempo");
    m_time->setTextFormat(Qt::PlainText);
    // Narrow buttons: the time must fit beside them in the window's fixed width.
    m_voltar->setFixedWidth(50);
    m_avancar->setFixedWidth(50);
    m_playPause->setFixedWidth(64);
    transport->addWidget(m_voltar);
    transport->addWidget(m_playPause);
    transport->addWidget(m_avancar);
    transport->addWidget(m_time, 1, Qt::AlignRight);
    layout->addLayout(transport);

    auto *options = new QHBoxLayout;
    m_velocidade = named(new QComboBox(area), "cbVelocidade");
    m_velocidade->addItems(PlaybackSpeed::texts());
    m_velocidade->setToolTip(
        QStringLiteral("Velocidade de reprodução ([ mais lenta, ] mais rápida)"));
    m_marcar = button(QStringLiteral("Marcar"), "btMarcar",
                      QStringLiteral("Escreve o tempo atual nos comentários da gravação"), area);
    m_volume = named(new QSlider(Qt::Horizontal, area), "sbVolume");
    m_volume->setRange(0, 100);
    m_volume->setMaximumWidth(80);
    m_volume->setToolTip(QStringLiteral("Volume"));
    auto *volumeCaption = new QLabel(QStringLiteral("Volume"), area);
    volumeCaption->setTextFormat(Qt::PlainText);
    options->addWidget(m_velocidade);
    options->addWidget(m_marcar);
    options->addStretch(1);
    options->addWidget(volumeCaption);
    options->addWidget(m_volume);
    layout->addLayout(options);

    // The remembered volume and speed, before anything plays.
    m_volume->setValue(PlayerPreferences::volume());
    // The playback takes the slider's value, which the 0 to 100 range has already clamped.
    m_playback->setVolume(m_volume->value());
    // Volume and speed are set before their valueChanged and currentIndexChanged connections, so
    // loading them does not store them back.
    m_velocidade->setCurrentIndex(PlayerPreferences::speedIndex());
    m_playback->setSpeed(PlaybackSpeed::factor(m_velocidade->currentIndex()));

    connect(m_playPause, &QPushButton::clicked, m_playback, &RecordingPlayback::togglePlay);
    // Back and forward by kSkipMs (10000 ms).
    connect(m_voltar, &QPushButton::clicked, this, [this] { m_playback->skip(-kSkipMs); });
    connect(m_avancar, &QPushButton::clicked, this, [this] { m_playback->skip(kSkipMs); });
    connect(m_marcar, &QPushButton::clicked, this,
            [this] { Q_EMIT markRequested(m_playback->position()); });
    connect(m_velocidade, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_playback->setSpeed(PlaybackSpeed::factor(index));
        PlayerPreferences::storeSpeedIndex(index);
    });
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) {
        m_playback->setVolume(v);
        // A drag is stored once, when the slider is let go.
        if (!m_volume->isSliderDown())
            PlayerPreferences::storeVolume(v);
    });
    // The value at the end of a drag is stored here.
    connect(m_volume, &QSlider::sliderReleased, this,
            [this] { PlayerPreferences::storeVolume(m_volume->value()); });
}

void TPlay2Form::buildKeys()
{
    // Window shortcuts win over the focused control, so the keys work the
    // same whichever button or slider was clicked last.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        { QKeySequence(Qt::Key_Space),
          [this] {
              m_playback->togglePlay();
          } },
        { QKeySequence(Qt::Key_Left),
          [this] {
              m_playback->skip(-kSkipMs);
          } },
        { QKeySequence(Qt::Key_Right),
          [this] {
              m_playback->skip(kSkipMs);
          } },
        { QKeySequence(Qt::Key_BracketLeft),
          [this] {
              stepSpeed(-1);
          } },
        { QKeySequence(Qt::Key_BracketRight),
          [this] {
              stepSpeed(1);
          } },
        { QKeySequence(Qt::Key_Home),
          [this] {
              seek(0);
          } },
    };
    for (const auto &[key, action] : keys) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        // Each action is a copy of the lambda, capturing this; the shortcuts are children of the
        // dialog and go with it.
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

void TPlay2Form::stepSpeed(int step)
{
    // Changing the index triggers currentIndexChanged, which applies and stores the speed; an
    // unchanged index does nothing.
    m_velocidade->setCurrentIndex(PlaybackSpeed::stepped(m_velocidade->currentIndex(), step));
}

void TPlay2Form::seek(qint64 milliseconds)
{
    m_playback->seek(milliseconds);
    // The position is read back after the seek so that the slider, waveform and label move at
    // once, without waiting for positionChanged.
    showPosition(m_playback->position());
}

void TPlay2Form::showPosition(qint64 p)
{
    // A slider held by the user is not moved, so playback updates do not pull it away during a
    // drag.
    if (!m_position->isSliderDown())
        m_position->setValue(int(qMin<qint64>(p, INT_MAX)));
    m_onda->setPosition(p);
    // For example, 75000 ms is shown as 75 seconds' clock text, followed by the duration's.
    m_time->setText(clockText(p) + QStringLiteral(" / ") + clockText(m_playback->duration()));
}

void TPlay2Form::buildDetails(QWidget *strip)
{
    auto *grid = new QGridLayout(strip);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    m_lbFile = named(new QLabel(QStringLiteral("Arquivo"), strip), "lbFile");
    QFont big = m_lbFile->font();
    // The file name is 3 points larger than the default and bold.
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    m_lbFile->setFont(big);
    grid->addWidget(m_lbFile, 0, 0, 1, 6);
    // Captions are fixed texts, not named, and included in the font fitting below.
    auto caption = [&](const QString &text, int row, int column) {
        grid->addWidget(new QLabel(text, strip), row, column);
    };
    m_lbOperador = named(new QLabel(strip), "lbOperador");
    m_lbDuracao = named(new QLabel(strip), "lbDuracao");
    m_lbDataGrava = named(new QLabel(strip), "lbDataGrava");
    m_lbHoraGrava = named(new QLabel(strip), "lbHoraGrava");
    m_lbDirecao = named(new QLabel(strip), "lbDirecao");
    m_lbTelefone = named(new QLabel(strip), "lbTelefone");
    // The file name and the details are the database's texts: never markup.
    for (QLabel *label : { m_lbFile, m_lbOperador, m_lbDuracao, m_lbDataGrava, m_lbHoraGrava,
                           m_lbDirecao, m_lbTelefone })
        label->setTextFormat(Qt::PlainText);
    caption(QStringLiteral("Canal:"), 1, 0);
    grid->addWidget(m_lbOperador, 1, 1, 1, 5);
    caption(QStringLiteral("Duração:"), 2, 0);
    grid->addWidget(m_lbDuracao, 2, 1);
    caption(QStringLiteral("Data:"), 2, 2);
    grid->addWidget(m_lbDataGrava, 2, 3);
    caption(QStringLiteral("Hora:"), 2, 4);
    grid->addWidget(m_lbHoraGrava, 2, 5);
    caption(QStringLiteral("Ligação de:"), 3, 0);
    grid->addWidget(m_lbDirecao, 3, 1);
    caption(QStringLiteral("Número:"), 3, 2);
    grid->addWidget(m_lbTelefone, 3, 3, 1, 3);
    // The file name is the recording's: a long one is clipped rather than
    // squeezing the details below it.
    m_lbFile->setSizePolicy(QSizePolicy::Ignored, m_lbFile->sizePolicy().verticalPolicy());
    // All labels of the strip except lbFile, captions included, shrink together.
    QList<QLabel *> details = strip->findChildren<QLabel *>();
    details.removeOne(m_lbFile);
    // width() is already 350 here, because setFixedSize runs before buildDetails.
    fitToWidth(grid, width(), details,
               { { m_lbDuracao, QStringLiteral("00:00:00") },
                 { m_lbDataGrava, QStringLiteral("00/00/0000") },
                 { m_lbHoraGrava, QStringLiteral("00:00:00") },
                 { m_lbDirecao, QStringLiteral("Entrada") },
                 { m_lbTelefone, QStringLiteral("00000000000") } });
}

void TPlay2Form::setDetails(const PlayerDetails &d)
{
    m_lbFile->setText(d.file);
    const std::pair<QLabel *, const std::optional<QString> *> values[] = {
        { m_lbOperador, &d.operador }, { m_lbDuracao, &d.duracao }, { m_lbDataGrava, &d.data },
        { m_lbHoraGrava, &d.hora },    { m_lbDirecao, &d.direcao }, { m_lbTelefone, &d.telefone },
    };
    // Only fields that have a value are written. An absent one keeps the label's previous text,
    // while the file name is always replaced.
    for (const auto &[label, value] : values) {
        if (value->has_value())
            label->setText(**value);
    }
}

void TPlay2Form::play(const QString &location)
{
    // An empty location plays nothing and leaves the current playback as it is.
    if (location.isEmpty())
        return;
    // The waveform gets one peak per pixel of its width in the laid-out window.
    layout()->activate();
    m_onda->parentWidget()->layout()->activate();
    m_playback->open(location, qMax(1, m_onda->width()));
}

QString TPlay2Form::clockText(qint64 milliseconds)
{
    // Past a day the hours go on counting (25:00:00), as a length does.
    return TimeText::formatTimeOfDay(int(std::clamp<qint64>(milliseconds / 1000, 0, INT_MAX)));
}

RecordingPlayback *TPlay2Form::playback() const
{
    return m_playback;
}
QMediaPlayer *TPlay2Form::player() const
{
    return m_playback->mediaPlayer();
}
QAudioOutput *TPlay2Form::audioOutput() const
{
    return m_playback->mediaOutput();
}

void TPlay2Form::closeEvent(QCloseEvent *event)
{
    // Stopping on close matters because a closed dialog is hidden, not destroyed, and would
    // otherwise go on playing.
    m_playback->stop();
    QDialog::closeEvent(event);
}
