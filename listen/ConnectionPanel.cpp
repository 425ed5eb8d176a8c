/*
 * Builds the "Status da Conexão" group box and repaints it from a ListeningState. The constructor
 * names each child widget and lays the labels out in a form beside the spinning indicator, with
 * the user label and the disconnect button below. show() copies the state's fields into the labels
 * and starts or stops the indicator; showForeignDrops() only sets the tooltip. The widgets are
 * public members so the owner can connect to the button.
 */
#include "listen/ConnectionPanel.h"

#include "core/DesignName.h"
#include "listen/SpinningIndicator.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ConnectionPanel::ConnectionPanel(QWidget *parent)
    : QGroupBox(QStringLiteral("Status da Conexão"), parent)
    , Roda(named(new SpinningIndicator(this), QStringLiteral("Roda")))
    , lbConect(named(new QLabel(QStringLiteral("Desconectado"), this), QStringLiteral("lbConect")))
    , lbCanalConect(named(new QLabel(this), QStringLiteral("lbCanalConect")))
    , lbIP(named(new QLabel(this), QStringLiteral("lbIP")))
    , lbTempoConect(
          named(new QLabel(QStringLiteral("00:00:00"), this), QStringLiteral("lbTempoConect")))
    , lbUser(named(new QLabel(this), QStringLiteral("lbUser")))
    , btDesconecta(named(new QPushButton(QStringLiteral("Desconectar"), this),
                         QStringLiteral("btDesconecta")))
{
    // The group box receives its object name through the same helper as its children.
    named(this, QStringLiteral("PanelConexao"));
    // The user and the address come from the settings: plain text, never markup.
    for (QLabel *label : { lbConect, lbCanalConect, lbIP, lbTempoConect, lbUser })
        label->setTextFormat(Qt::PlainText);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Status:"), lbConect);
    form->addRow(QStringLiteral("Canal:"), lbCanalConect);
    form->addRow(QStringLiteral("IP:"), lbIP);
    form->addRow(QStringLiteral("Tempo:"), lbTempoConect);

    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addWidget(Roda, 0, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lbUser);
    layout->addWidget(btDesconecta);
}

void ConnectionPanel::show(const ListeningState &state)
{
    // start is called only when the indicator is not already running, so repeated show calls with
    // spinning set leave it as it is.
    if (!state.spinning)
        Roda->stop();
    else if (!Roda->isRunning())
        Roda->start();
    lbUser->setText(state.user);
    lbCanalConect->setText(state.channel);
    lbIP->setText(state.address);
    // The word comes from statusConnected, not connected, so the first show of a new listening
    // still reads "Desconectado" until the section sets statusConnected.
    lbConect->setText(state.statusConnected ? QStringLiteral("Conectado")
                                            : QStringLiteral("Desconectado"));
    lbTempoConect->setText(state.time);
}

void ConnectionPanel::showForeignDrops(quint64 count)
{
    // A count of zero clears the tooltip; a count of 3 reads "...: 3 datagrama(s)".
    setToolTip(count == 0 ? QString()
                          : QStringLiteral("Áudio recusado de outros endereços (não do servidor): "
                                           "%1 datagrama(s)")
                                .arg(count));
}
