#pragma once

#include "audit/AccessLogIndex.h"

#include <QFutureWatcher>
#include <QWidget>
#include <functional>

class AccessDbCopy;
class AccessLogModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

// frmAcessos, "Registro de acessos": the access log's entries, newest
// first, filtered by period, action and user; the state of its chain; the
// database copy's state and its comparison with the local chain; and the
// listed entries exported as CSV. Files are read off the window's thread.
class AccessLogWindow final : public QWidget
{
    Q_OBJECT

public:
    using SaveFileChooser = std::function<QString(QWidget *parent)>;

    AccessLogWindow(const QString &folder, AccessDbCopy *copy, QWidget *parent = nullptr);
    ~AccessLogWindow() override;

    void setSaveFileChooser(SaveFileChooser chooser);
    // The database rows are compared for this machine and login.
    void setIdentity(const QString &machine, const QString &login);

    AccessLogModel *model() const { return m_model; }
    bool isScanning() const;

public Q_SLOTS:
    // Reads the folder again with the filter shown.
    void refresh();
    void btAcessosCsvClick();

Q_SIGNALS:
    void scanned();
    void exported(const QString &error);
    void compared();

private:
    void showScan();
    void showCopyState();
    void compareWithDatabase();

    QString m_folder;
    AccessDbCopy *m_copy;
    QString m_machine;
    QString m_login;
    SaveFileChooser m_chooser;
    AccessLogModel *m_model;
    QFutureWatcher<AccessLogIndex> m_scan;
    QFutureWatcher<QString> m_export;
    bool m_rescan = false;
    QString m_compareText;

    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_acao = nullptr;
    QComboBox *m_usuario = nullptr;
    QPushButton *m_filter = nullptr;
    QPushButton *m_csv = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_chain = nullptr;
    QLabel *m_database = nullptr;
};
