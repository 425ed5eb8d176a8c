#include "chat/AlertWindow.h"

#include "core/DesignName.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

AlertWindow::AlertWindow(QWidget *parent)
    // A tool window keeps it off the task bar; it stays above other windows
    // so that a call is seen whatever the supervisor is doing. Its frame
    // carries the caption "Alerta".
    : QWidget(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
    , m_close(new QToolButton(this))
    , m_slide(new QPropertyAnimation(this, "pos", this))
    , m_hideTimer(new QTimer(this))
{
    named(this, QStringLiteral("Alerta"));
    setWindowTitle(QStringLiteral("Alerta"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#Alerta { border: 1px solid palette(mid); }"));

    named(m_icon, QStringLiteral("AlertaIcone"));
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_icon->setGeometry(10, 10, 32, 32);

    named(m_text, QStringLiteral("AlertaTexto"));
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setGeometry(50, 10, kWidth - 50 - 22, kHeight - 20);

    named(m_close, QStringLiteral("AlertaFechar"));
    m_close->setAutoRaise(true);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setToolTip(QStringLiteral("Fechar"));
    m_close->setGeometry(kWidth - 20, 2, 18, 18);
    connect(m_close, &QToolButton::clicked, this, [this] {
        m_slide->stop();
        m_hideTimer->stop();
        hide();
    });

    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QPropertyAnimation::finished, this, &AlertWindow::slideFinished);

    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(kHideDelayMs);
    connect(m_hideTimer, &QTimer::timeout, this, &AlertWindow::hideTimeout);
}

void AlertWindow::setText(const QString &html)
{
    m_text->setText(html);
}

QString AlertWindow::text() const
{
    return m_text->text();
}

void AlertWindow::setHideDelay(int ms)
{
    m_hideTimer->setInterval(ms);
}

int AlertWindow::hideDelay() const
{
    return m_hideTimer->interval();
}

QRect AlertWindow::restingGeometry() const
{
    // The primary screen carries the task bar the alert stands beside.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // The frame, caption included, is what stands beside the task bar; its
    // size is known once the window has been shown.
    const QSize outer = frameGeometry().size().expandedTo(QSize(kWidth, kHeight));
    return QRect(area.x() + area.width() - kRightGap - outer.width(),
                 area.y() + area.height() - outer.height(), outer.width(), outer.height());
}

void AlertWindow::showAlert()
{
    m_slide->stop();
    m_hideTimer->stop();
    QRect target = restingGeometry();
    // From just below the work area's bottom edge (the task bar's side).
    move(target.x(), target.y() + target.height());
    show();
    // Only a shown window knows the size of its frame.
    target = restingGeometry();
    const QPoint start(target.x(), target.y() + target.height());
    move(start);
    raise();
    m_slide->setDuration(m_slideMs);
    m_slide->setStartValue(start);
    m_slide->setEndValue(target.topLeft());
    m_slide->start();
}

void AlertWindow::slideFinished()
{
    QApplication::beep();
    m_hideTimer->start();
    Q_EMIT fullyShown();
}

void AlertWindow::hideTimeout()
{
    if (pointerRests()) {
        m_hideTimer->start();
        return;
    }
    hide();
}

bool AlertWindow::pointerRests() const
{
    return isVisible() && frameGeometry().contains(QCursor::pos());
}
