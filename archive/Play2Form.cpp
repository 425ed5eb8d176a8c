/*
 * A tool dialog that plays one recording through QMediaPlayer and QAudioOutput. A black media area
 * holds the position and volume sliders, with a strip of call details below it. The constructor
 * builds both areas, whose connections keep the slider, time label and play button in step with
 * the player. setDetails fills the labels, play() loads and starts a location, and closing or
 * destroying the dialog stops playback.
 */
#include "archive/Play2Form.h"

#include "app/TimeText.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Gives a widget its design name as both object name and accessible description, and returns it,
// so it can wrap a new widget inline.
template<typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    widget->setAccessibleDescription(widget->objectName());
    return widget;
}

QString clock(qint64 ms)
{
    // Clamped to one day: 90061000 ms is 90061 s and shows as 86399, and a negative value shows as
    // 0.
    return TimeText::formatTimeOfDay(int(std::clamp<qint64>(ms / 1000, 0, 86399)));
}
} // namespace

TPlay2Form::TPlay2Form(QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this))
{
    setObjectName(QStringLiteral("Play2Form"));
    setAccessibleDescription(objectName());
    setWindowTitle(QStringLiteral("VORLAN - Player"));
    setFixedSize(350, 380);
    setModal(true);
    m_player->setAudioOutput(m_audio);
    // Half volume matches the volume slider's starting value of 50, which valueChanged divides by
    // 100.
    m_audio->setVolume(0.5f);
    // One loop plays the source once and then stops.
    m_player->setLoops(1);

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

    // Centred on the parent's top-level window; without a parent, the window system places the
    // dialog.
    if (parent) {
        const QRect outer = parent->window()->geometry();
        move(outer.center() - QPoint(width() / 2, height() / 2));
    }
}

TPlay2Form::~TPlay2Form()
{
    // Playback stops before the player and output, children of the dialog, are deleted with it.
    m_player->stop();
}

void TPlay2Form::buildMediaArea(QWidget *area)
{
    auto *layout = new QVBoxLayout(area);
    layout->addStretch(1);
    m_position = named(new QSlider(Qt::Horizontal, area), "sbPosicao");
    layout->addWidget(m_position);
    auto *controls = new QHBoxLayout;
    m_playPause = named(new QPushButton(QStringLiteral("Pausar"), area), "btPlayPause");
    m_time = named(new QLabel(QStringLiteral("00:00:00 / 00:00:00"), area), "lbTempo");
    m_volume = named(new QSlider(Qt::Horizontal, area), "sbVolume");
    m_volume->setRange(0, 100);
    m_volume->setValue(50);
    m_volume->setMaximumWidth(80);
    controls->addWidget(m_playPause);
    controls->addWidget(m_time, 1);
    controls->addWidget(new QLabel(QStringLiteral("Volume"), area));
    controls->addWidget(m_volume);
    layout->addLayout(controls);

    connect(m_playPause, &QPushButton::clicked, this, [this] {
        // One button toggles between states: it pauses while playing and plays otherwise,
        // including after the end or an error.
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState s) {
                // The text follows the player's state rather than the click, so it also changes
                // when playback ends on its own.
                m_playPause->setText(s == QMediaPlayer::PlayingState ? QStringLiteral("Pausar")
                                                                     : QStringLiteral("Tocar"));
            });
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 d) { m_position->setRange(0, int(d)); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 p) {
        // While the user holds the handle its value is left alone, so playback does not pull it
        // away mid-drag.
        if (!m_position->isSliderDown())
            m_position->setValue(int(p));
        m_time->setText(clock(p) + QStringLiteral(" / ") + clock(m_player->duration()));
    });
    // sliderMoved fires only on the user's drags, so the setValue calls above never seek the
    // player.
    connect(m_position, &QSlider::sliderMoved, m_player, &QMediaPlayer::setPosition);
    connect(m_volume, &QSlider::valueChanged, this,
            [this](int v) { m_audio->setVolume(v / 100.0f); });
    // A location that cannot be opened plays nothing and says nothing.
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this] { m_playPause->setText(QStringLiteral("Tocar")); });
}

void TPlay2Form::buildDetails(QWidget *strip)
{
    auto *grid = new QGridLayout(strip);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    m_lbFile = named(new QLabel(QStringLiteral("Arquivo"), strip), "lbFile");
    QFont big = m_lbFile->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    m_lbFile->setFont(big);
    grid->addWidget(m_lbFile, 0, 0, 1, 6);
    // Captions are unnamed plain labels, placed at a grid row and column.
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
    // Row 0 holds the file name across all six columns; the channel likewise spans the rest of its
    // row.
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
}

void TPlay2Form::setDetails(const PlayerDetails &d)
{
    m_lbFile->setText(d.file);
    // Pairs each label with its optional value; an empty optional leaves that label's current text
    // unchanged.
    const std::pair<QLabel *, const std::optional<QString> *> values[] = {
        { m_lbOperador, &d.operador }, { m_lbDuracao, &d.duracao }, { m_lbDataGrava, &d.data },
        { m_lbHoraGrava, &d.hora },    { m_lbDirecao, &d.direcao }, { m_lbTelefone, &d.telefone },
    };
    for (const auto &[label, value] : values) {
        if (value->has_value())
            label->setText(**value);
    }
}

void TPlay2Form::play(const QString &location)
{
    // An empty location leaves whatever is loaded and playing untouched.
    if (location.isEmpty())
        return;
    const QUrl url
        = location.contains(QStringLiteral("://")) ? QUrl(location) : QUrl::fromLocalFile(location);
    m_player->setSource(url);
    m_player->play();
}

QMediaPlayer *TPlay2Form::player() const
{
    return m_player;
}
QAudioOutput *TPlay2Form::audioOutput() const
{
    return m_audio;
}

void TPlay2Form::closeEvent(QCloseEvent *event)
{
    // Closing stops playback, so a hidden dialog does not go on playing.
    m_player->stop();
    QDialog::closeEvent(event);
}
