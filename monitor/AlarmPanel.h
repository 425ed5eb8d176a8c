#pragma once

#include <QGroupBox>
#include <exception>

class QCheckBox;
class QLineEdit;

// The alarm controls ("Selecione"): the maximum call time and the idle time,
// each with its switch. Every user change is stored at once; the clicks
// also go to the event log.
class AlarmPanel final : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmPanel)

public:
    explicit AlarmPanel(QWidget *parent = nullptr);

    QCheckBox *cbHabTempoMax() const { return m_cbHabTempoMax; }
    QLineEdit *edTempoMax() const { return m_edTempoMax; }
    QCheckBox *cbHabTempoOcioso() const { return m_cbHabTempoOcioso; }
    QLineEdit *edTempoOcioso() const { return m_edTempoOcioso; }

    // The masked edit's text as stored: blanks for the empty places, so an
    // empty field reads "  :  :  ".
    QString tempoMaxText() const;

    // Start-up loading of the two editors: a text that changes the editor
    // runs its change handler, and a failed store is thrown (ending the
    // start-up sequence) instead of being reported.
    void loadTempoMax(const QString &text);
    void loadTempoOcioso(const QString &text);
    // The same by value name (TempoMax, TempoOcioso); false for any other.
    bool loadStored(const QString &valueName, const QString &text);

Q_SIGNALS:
    void logMessage(const QString &message);
    void maxAlarmToggled(bool on);
    void idleAlarmToggled(bool on);
    // Every text of edTempoMax that reads as a time of day, in seconds.
    void maxCallTimeChanged(int seconds);

private:
    void cbHabTempoMaxClick();
    void cbHabTempoOciosoClick();
    void edTempoMaxChange();
    void edTempoOciosoChange();
    // Stores one value; false when the write failed, after it was reported.
    bool store(const QString &name, const QString &text);
    void load(QLineEdit *editor, const QString &text);

    QCheckBox *m_cbHabTempoMax;
    QLineEdit *m_edTempoMax;
    QCheckBox *m_cbHabTempoOcioso;
    QLineEdit *m_edTempoOcioso;
    bool m_loading = false;
    std::exception_ptr m_loadFailure;
};
