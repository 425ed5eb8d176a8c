#pragma once

#include "listen/ListeningState.h"

#include <QGroupBox>

class QLabel;
class QPushButton;
class SpinningIndicator;

// The panel "Status da Conexão": only widgets, showing ListeningSection's state.
class ConnectionPanel final : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionPanel)

public:
    explicit ConnectionPanel(QWidget *parent = nullptr);

    void show(const ListeningState &state);
    // The count of audio datagrams dropped because another host sent them,
    // in the panel's tooltip (none: no tooltip).
    void showForeignDrops(quint64 count);

    SpinningIndicator *Roda;
    QLabel *lbConect;
    QLabel *lbCanalConect;
    QLabel *lbIP;
    QLabel *lbTempoConect;
    QLabel *lbUser;
    QPushButton *btDesconecta;
};
