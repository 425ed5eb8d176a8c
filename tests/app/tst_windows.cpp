// What the supervisor sees of the shell: the message boxes, the window
// titles, the tray's restore, and the board and settings texts that must
// show whole.
#include "app/MainFormRemoteClient.h"
#include "app/MessageBoxPresenter.h"
#include "app/TrayIntegration.h"
#include "chat/AlertWindow.h"
#include "core/ApplicationTitle.h"
#include "core/ErrorReport.h"
#include "core/widgets/Confirmation.h"
#include "monitor/ChannelBoard.h"
#include "monitor/ChannelRow.h"
#include "monitor/MonitorSection.h"
#include "monitor/TDM.h"
#include "player/Play2Form.h"
#include "settings/SettingsStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

// Registers Severity with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(ErrorReport::Severity)

namespace {
// Runs check on the modal box that action opens, then closes the box with
// the button answer.
bool onModalBox(const std::function<void()> &action,
                const std::function<void(QMessageBox *box)> &check,
                QMessageBox::StandardButton answer)
{
    bool seen = false;
    // A zero-delay timer fires only once an event loop runs, which here is the loop the modal box
    // starts inside action, so the check sees the open box. If no QMessageBox is modal at that
    // moment, the lambda returns and seen stays false.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        check(box);
        // Clicking the answer closes the box, ends its loop and lets action return.
        box->button(answer)->click();
    });
    action();
    return seen;
}
} // namespace

class TestWindows final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the whole class, so every test shares the c.ini store inside m_dir.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                           m_dir.filePath(QStringLiteral("c.ini")));
        // As the program sets it: an application name, no display name.
        QApplication::setApplicationName(QStringLiteral("vorlan-client"));
    }

    // Each severity maps to its own icon. The markup rows check that a box shows such text
    // literally instead of rendering it.
    void messageBoxes_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<ErrorReport::Severity>("severity");
        QTest::addColumn<QMessageBox::Icon>("icon");
        using S = ErrorReport::Severity;
        QTest::newRow("failure") << QStringLiteral("Failed to set data for 'IPServidor'")
                                 << S::Error << QMessageBox::Critical;
        QTest::newRow("success") << QStringLiteral("Arquivo corrigido, tente executa-lo novamente.")
                                 << S::Information << QMessageBox::Information;
        QTest::newRow("notice") << QStringLiteral("Selecione um tipo de Relatório.") << S::Warning
                                << QMessageBox::Warning;
        // Database errors and paths are quoted: markup in them is text.
        QTest::newRow("image markup")
            << QStringLiteral("<img src=/dev/zero>") << S::Error << QMessageBox::Critical;
        QTest::newRow("bold markup")
            << QStringLiteral("<b>x</b>") << S::Warning << QMessageBox::Warning;
        QTest::newRow("path with markup")
            << QStringLiteral("Cannot create file \"/tmp/<i>a</i>.txt\". Permission denied")
            << S::Error << QMessageBox::Critical;
    }
    void messageBoxes()
    {
        QFETCH(QString, message);
        QFETCH(ErrorReport::Severity, severity);
        QFETCH(QMessageBox::Icon, icon);
        // Installs the real message-box presenter for this test; it is cleared again after the box
        // closes, so the next tests start with no presenter.
        ErrorReport::setPresenter(MessageBoxPresenter::present);
        const bool seen = onModalBox(
            [&] { ErrorReport::show(message, severity); },
            [&](QMessageBox *box) {
                QCOMPARE(box->icon(), icon);
                QCOMPARE(box->windowTitle(), QStringLiteral("Vorlan Client - Versão 2.0"));
                QCOMPARE(box->standardButtons(), QMessageBox::Ok);
                QCOMPARE(box->textFormat(), Qt::PlainText);
                // Looks up the label inside QMessageBox by its internal object name, so the
                // plain-text format is checked on what is actually drawn as well as on the box.
                auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                QVERIFY(label);
                QCOMPARE(label->textFormat(), Qt::PlainText);
                QCOMPARE(label->text(), message);
            },
            QMessageBox::Ok);
        ErrorReport::setPresenter({});
        QVERIFY(seen);
    }

    void reportWithoutSeverityIsAnError()
    {
        QList<ErrorReport::Severity> severities;
        QStringList texts;
        // A two-argument presenter receives each report's severity along with its text.
        ErrorReport::setPresenter([&](const QString &m, ErrorReport::Severity s) {
            texts << m;
            severities << s;
        });
        // With no severity given, the report arrives as Error.
        ErrorReport::show(QStringLiteral("falhou"));
        ErrorReport::show(QStringLiteral("feito"), ErrorReport::Severity::Information);
        QCOMPARE(texts, (QStringList { QStringLiteral("falhou"), QStringLiteral("feito") }));
        QCOMPARE(severities,
                 (QList { ErrorReport::Severity::Error, ErrorReport::Severity::Information }));
        // A presenter that takes the text alone still gets every report.
        ErrorReport::setPresenter([&](const QString &m) { texts << m; });
        ErrorReport::show(QStringLiteral("aviso"), ErrorReport::Severity::Warning);
        QCOMPARE(texts.last(), QStringLiteral("aviso"));
        ErrorReport::setPresenter({});
    }

    void confirmationCarriesTheApplicationTitle_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("exit") << QStringLiteral("Deseja realmente finalizar o aplicativo?");
        QTest::newRow("file name with markup")
            << QStringLiteral("O arquivo /tmp/<img src=/dev/zero>.txt já existe.");
    }

    void confirmationCarriesTheApplicationTitle()
    {
        QFETCH(QString, question);
        // Clearing the asker makes Confirmation open a real box, which onModalBox then answers.
        Confirmation::setAsker({});
        // Starts as true, so only the No answer can turn it false.
        bool answer = true;
        const bool seen = onModalBox(
            [&] { answer = Confirmation::ask(nullptr, question); },
            [&](QMessageBox *box) {
                QCOMPARE(box->windowTitle(), QStringLiteral("Vorlan Client - Versão 2.0"));
                QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
                QCOMPARE(box->text(), question);
                QCOMPARE(box->textFormat(), Qt::PlainText);
            },
            QMessageBox::No);
        QVERIFY(seen);
        QVERIFY(!answer);
    }

    // Each top-level window carries exactly its designed title; with no
    // application display name set, Linux desktops append nothing to it.
    void captions()
    {
        // With no display name set, Qt gives the application name as the display name.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QApplication::applicationName());
        // If the display name follows the application name when that name changes, no display name
        // was set. The original name is restored before the check, so a failing check does not
        // leave the changed name behind for later tests.
        QApplication::setApplicationName(QStringLiteral("sonda"));
        const bool displayNameSet
            = QGuiApplication::applicationDisplayName() != QStringLiteral("sonda");
        QApplication::setApplicationName(QStringLiteral("vorlan-client"));
        QVERIFY(!displayNameSet);

        TDM dm;
        TMainFormRemoteClient main(&dm);
        // The main window's title comes from ApplicationTitle::text.
        QCOMPARE(main.windowTitle(), ApplicationTitle::text());
        AlertWindow alert;
        // The alert's caption is seen: it has a title bar, not a bare frame.
        QVERIFY(!alert.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(alert.windowFlags().testFlag(Qt::WindowTitleHint));
    }

    void trayRestoresInNormalState_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("Maximizar, was maximised") << QStringLiteral("Maximizar1") << true;
        QTest::newRow("Maximizar, was normal") << QStringLiteral("Maximizar1") << false;
        QTest::newRow("icon activated, was maximised") << QStringLiteral("Trigger") << true;
        QTest::newRow("icon double-clicked, was maximised")
            << QStringLiteral("DoubleClick") << true;
    }
    // Whatever the window's state before it went to the tray, every restore gesture brings it back
    // visible, neither minimised nor maximised.
    void trayRestoresInNormalState()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, maximised);
        QWidget window;
        TrayIntegration tray(&window);
        tray.enable();
        if (maximised)
            window.showMaximized();
        else
            window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        tray.minimise();
        // The tray may hide the window or minimise it, so both results count as gone.
        QTRY_VERIFY(!window.isVisible() || window.isMinimized());

        // Maximizar1 is reached through its object name in the tray menu; the other rows call
        // iconActivated with the gesture's reason.
        if (gesture == QLatin1String("Maximizar1"))
            tray.menu()->findChild<QAction *>(gesture)->trigger();
        else
            tray.iconActivated(gesture == QLatin1String("Trigger") ? QSystemTrayIcon::Trigger
                                                                   : QSystemTrayIcon::DoubleClick);
        QTRY_VERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QVERIFY(!window.isMaximized());
    }

    // Context and middle clicks never restore; what a single activation does depends on the
    // platform.
    void trayGestures()
    {
        QVERIFY(TrayIntegration::restoresOn(QSystemTrayIcon::DoubleClick));
        QVERIFY(!TrayIntegration::restoresOn(QSystemTrayIcon::Context));
        QVERIFY(!TrayIntegration::restoresOn(QSystemTrayIcon::MiddleClick));
#ifdef Q_OS_WIN
        // The tray reports double-clicks: a single click does nothing.
        QVERIFY(!TrayIntegration::restoresOn(QSystemTrayIcon::Trigger));
#else
        // No double-click is reported: the activation stands for it.
        QVERIFY(TrayIntegration::restoresOn(QSystemTrayIcon::Trigger));
#endif
    }

    // The board keeps its titles over their columns, and every column holds
    // its title and its widest value whole, measured in the widget's font.
    void boardColumnsHoldTheirTexts()
    {
        TDM dm;
        TMainFormRemoteClient main(&dm);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        ChannelBoard *board = main.monitor()->channelBoard();
        // A widget's left edge in the board's coordinates, so widgets in different rows can be
        // compared.
        const auto boardX = [board](const QWidget *w) {
            return w->mapTo(board, QPoint()).x();
        };
        // The widest text of the list in the label's own font, the smallest width that shows them
        // all whole.
        const auto widest = [](const QLabel *label, const QStringList &texts) {
            int width = 0;
            for (const QString &text : texts)
                width = std::max(width, label->fontMetrics().horizontalAdvance(text));
            return width;
        };
        // One time per digit with every position set to it, e.g. '8' gives "88888888" and then
        // "88:88:88", so the font's widest digit is measured.
        QStringList times;
        for (char d = '0'; d <= '9'; ++d)
            times << QString(8, QLatin1Char(d))
                         .replace(2, 1, QLatin1Char(':'))
                         .replace(5, 1, QLatin1Char(':'));
        const QStringList statuses = { QStringLiteral("Aguardando"), QStringLiteral("Gravando"),
                                       QStringLiteral("Desabilitado") };
        QStringList cut;
        // titles[0..2] hold the "Nº", "Status" and "Tempo" titles, one per board column.
        QList<QLabel *> numbers, titles[3];
        for (QLabel *label : board->findChildren<QLabel *>()) {
            const QString text = label->text();
            if (text == QStringLiteral("Nº"))
                titles[0] << label;
            else if (text == QLatin1String("Status"))
                titles[1] << label;
            else if (text == QLatin1String("Tempo"))
                titles[2] << label;
            else
                continue;
            // Only the title labels reach this point; any other label was skipped by the continue.
            if (label->width() < widest(label, { text }))
                cut << text;
        }
        for (int n = 1; n <= Channels::kCount; ++n) {
            ChannelRow *row = board->row(n);
            QLabel *number = nullptr;
            for (QLabel *label : row->findChildren<QLabel *>()) {
                // The number cell is the unnamed label whose text is the row's number, which sets
                // it apart from the named status and duration labels.
                if (label->text() == QString::number(n) && label->objectName().isEmpty())
                    number = label;
            }
            QVERIFY(number);
            // numbers is filled from row 1 upward, so index k holds row k + 1.
            numbers << number;
            if (number->width() < widest(number, { QString::number(n) }))
                cut << QString::number(n);
            if (row->statusLabel()->width() < widest(row->statusLabel(), statuses))
                cut << row->statusLabel()->objectName();
            if (row->durationLabel()->width() < widest(row->durationLabel(), times))
                cut << row->durationLabel()->objectName();
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char(' '))));

        // Each title stands exactly over its column, in each of the four.
        for (auto &list : titles) {
            // Each kind of title appears once per column, four in all; sorting by x makes the list
            // index the column.
            QCOMPARE(list.size(), 4);
            std::sort(list.begin(), list.end(),
                      [&](QLabel *a, QLabel *b) { return boardX(a) < boardX(b); });
        }
        for (int column = 0; column < 4; ++column) {
            // A column's first row is 1 + column * kRowsPerColumn, and its number label sits at
            // index column * kRowsPerColumn in numbers.
            ChannelRow *first = board->row(1 + column * ChannelBoard::kRowsPerColumn);
            const QLabel *cells[] = { numbers.at(column * ChannelBoard::kRowsPerColumn),
                                      first->statusLabel(), first->durationLabel() };
            for (int kind = 0; kind < 3; ++kind) {
                // Each title must share both its cells' x position and their width.
                QCOMPARE(boardX(titles[kind].at(column)), boardX(cells[kind]));
                QCOMPARE(titles[kind].at(column)->width(), cells[kind]->width());
            }
        }
    }

    // The captions of the pages "Principal" and "Configurações" show whole
    // in the window's designed size.
    void captionsShowWhole()
    {
        TDM dm;
        TMainFormRemoteClient main(&dm);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QStringList cut;
        // Page 0 is "Principal" and page 1 "Configurações".
        for (int page : { 0, 1 }) {
            main.pages()->setCurrentIndex(page);
            QWidget *shown = main.pages()->currentWidget();
            // Runs pending events so the newly current page is laid out before its widths are
            // read.
            QTest::qWait(0);
            for (QLabel *label : shown->findChildren<QLabel *>()) {
                // Wrapping labels and labels with an Ignored horizontal policy may be narrower
                // than their hint, so only the others are checked.
                if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()
                    || label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
                    continue;
                if (label->width() < label->minimumSizeHint().width())
                    cut << label->text();
            }
            for (QCheckBox *box : shown->findChildren<QCheckBox *>()) {
                if (box->isVisible() && box->width() < box->minimumSizeHint().width())
                    cut << box->text();
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    }

    // The player keeps its designed 350 x 380 pixels; the call's details
    // under it show whole all the same.
    void playerDetailsShowWhole()
    {
        // The player window must keep its designed size while the detail labels still fit.
        TPlay2Form form;
        PlayerDetails details;
        details.file = QStringLiteral("2024_160501.wav");
        details.operador = QStringLiteral("2024");
        details.duracao = QStringLiteral("00:00:54");
        details.data = QStringLiteral("18/08/2020");
        details.hora = QStringLiteral("16:05:01");
        details.direcao = QStringLiteral("Entrada");
        details.telefone = QStringLiteral("19947105908");
        form.setDetails(details);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A label growing to fit its text must not enlarge the form beyond 350 x 380.
        QCOMPARE(form.size(), QSize(350, 380));
        QWidget *strip = form.findChild<QWidget *>(QStringLiteral("GradientPanel1"));
        QVERIFY(strip);
        QStringList cut;
        for (QLabel *label : strip->findChildren<QLabel *>()) {
            // lbFile is left out of the width check; every other label in the strip must show
            // whole.
            if (label->objectName() != QLatin1String("lbFile")
                && label->width() < label->minimumSizeHint().width())
                cut << label->text();
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    }

private:
    // Owns c.ini for the test object's whole life; initTestCase checks that it was created.
    QTemporaryDir m_dir;
};

// Builds the program's main, which creates the QApplication the widgets need and runs every
// private slot as a test.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
