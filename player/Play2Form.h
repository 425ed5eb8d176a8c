#pragma once

#include "core/PlayerDetails.h"

#include <QDialog>

class QAudioOutput;
class QComboBox;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QVBoxLayout;
class RecordingPlayback;
class WaveformView;

// Play2Form: the small player of one recording. It starts playing as soon as
// it gets a location and stops when it closes. It leaves the search page
// usable meanwhile, so that the supervisor can write the comment of the
// call while listening to it.
class TPlay2Form final : public QDialog
{
    Q_OBJECT

public:
    static constexpr qint64 kSkipMs = 10000;

    explicit TPlay2Form(QWidget *parent = nullptr);
    ~TPlay2Form() override;

    void setDetails(const PlayerDetails &details);
    void play(const QString &location);
    void seek(qint64 milliseconds);

    // A time as lbTempo shows it: hours, minutes and seconds, the hours
    // going on past 24.
    static QString clockText(qint64 milliseconds);

    RecordingPlayback *playback() const;
    // The media player and output used for what is not decoded here.
    QMediaPlayer *player() const;
    QAudioOutput *audioOutput() const;

Q_SIGNALS:
    // "Marcar": the supervisor wants the current moment in the comment.
    void markRequested(qint64 milliseconds);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMediaArea(QWidget *area);
    void buildControls(QWidget *area, QVBoxLayout *layout);
    void buildKeys();
    void buildDetails(QWidget *strip);
    void stepSpeed(int step);
    void showPosition(qint64 milliseconds);

    RecordingPlayback *m_playback;
    WaveformView *m_onda = nullptr;
    QPushButton *m_playPause = nullptr;
    QPushButton *m_voltar = nullptr;
    QPushButton *m_avancar = nullptr;
    QPushButton *m_marcar = nullptr;
    QComboBox *m_velocidade = nullptr;
    QSlider *m_position = nullptr;
    QLabel *m_time = nullptr;
    QSlider *m_volume = nullptr;
    QLabel *m_lbFile = nullptr;
    QLabel *m_lbOperador = nullptr;
    QLabel *m_lbDuracao = nullptr;
    QLabel *m_lbDataGrava = nullptr;
    QLabel *m_lbHoraGrava = nullptr;
    QLabel *m_lbDirecao = nullptr;
    QLabel *m_lbTelefone = nullptr;
};
