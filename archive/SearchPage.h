#pragma once

#include "archive/ExportDialog.h"
#include "archive/RecordingRepair.h"
#include "archive/RecordingSearch.h"
#include "core/PlayerDetails.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class CommentMarks;
class DatabaseWorker;
class GridOptionsMenu;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class RecordingSearch;
class RecordingsModel;

// The page "Player": the search inputs, the result grid DBGrid6, the comment
// memo and the buttons that play, repair and export the current row. Every
// statement runs on the database worker: while a search runs the window
// answers, its rows can be played as they come, and "Cancelar" (or Esc)
// ends it. It asks for a recording to be played by playRequested and takes
// the player's time marks in markPlayedRecording; the main window connects
// it to the player.
class SearchPage final : public QWidget
{
    Q_OBJECT

public:
    using SaveFileChooser = std::function<QString(QWidget *parent)>;
    using ExportChooser = std::function<ExportTarget(QWidget *parent)>;

    SearchPage(DatabaseWorker *worker, QWidget *parent = nullptr);
    ~SearchPage() override;

    // The recordings folder as the settings page shows it when a recording opens.
    void setPathSource(std::function<QString()> source);
    void setSearchDates(const QDate &from, const QDate &to);

    // Seams: the save dialog. A plain file chooser always picks the ".txt"
    // export.
    void setSaveFileChooser(SaveFileChooser chooser);
    void setExportChooser(ExportChooser chooser);

    RecordingsModel *model() const;
    int currentRow() const;
    void setCurrentRow(int row);

    // The inputs as "Pesquisa" would take them, and putting them back.
    SearchInputs searchInputs() const;
    void showSearchInputs(const SearchInputs &inputs);
    GridOptionsMenu *gridMenu() const { return m_gridMenu; }

    // Runs statement (the search's select list and FROM with a WHERE of its
    // own, ":name" parameters bound from values) like a search: the grid
    // shows its rows, the count and the first row current. A running search
    // is cancelled first.
    void openStatement(const QString &statement, const QVariantMap &values);

    // A statement is running (the search button is the cancel meanwhile).
    bool isSearching() const;
    // Searching, or saving a comment before the refresh.
    bool isBusy() const;
    // What the status bar shows of the search: "Pesquisando… n s" while it
    // runs, "Pesquisa cancelada." after a cancel, else nothing.
    QString statusText() const { return m_statusText; }

Q_SIGNALS:
    void statusChanged(const QString &text);
    // The list of a search or a refresh is complete, or the search ended.
    void searchEnded();
    // A line for the event log: an export that did not write every line.
    void logMessage(const QString &line);
    // btAcessos: the access log's viewer is asked for.
    void accessLogRequested();

public Q_SLOTS:
    void Button1Click();
    void btCancelarPesquisaClick();
    void DBGrid6DblClick();
    // The repair runs on; the page's RecordingRepair says when it is over.
    void Button6Click();
    void Button2Click();
    void Button10Click();
    // A time mark from the player, for the comment of the recording it plays.
    void markPlayedRecording(qint64 milliseconds);

Q_SIGNALS:
    // A double-click on a recording: location as this system opens it.
    void playRequested(const PlayerDetails &details, const QString &location);
    // A double-click on a time mark in the comment.
    void seekRequested(qint64 milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The grid's columns, in the order of the search's select list.
    enum Column { IdReg, Ramal, Id, Data, Hora, Duracao, Numero, Bilhete, Path, Obs, Sentido };

    void buildWidgets();
    void applyGridLayout();
    // pattern with each 0 replaced by the digit widest in the grid's font.
    QString widestDigits(const QString &pattern) const;
    void showCurrentComment();
    void updateCount();
    void buildGridMenu();
    void copyCurrentRow();
    void openRecordingFolder();
    void exportCsv(const QString &fileName);
    void reportExportFailure(const QString &text);
    void setSearching(bool on);
    void setStatus(const QString &text);
    void showElapsed();
    void searchFinished();
    void searchFailed(const QString &message);
    void rowsArrived();
    // After a comment update's refresh: the recording that was current.
    void followSavedRow();

    void showRepairOutcome(const RecordingRepair::Result &result);

    DatabaseWorker *m_worker;
    RecordingsModel *m_model;
    RecordingSearch *m_search;
    RecordingRepair *m_repair = nullptr;
    std::function<QString()> m_path;
    ExportChooser m_chooser;
    bool m_loadingComment = false;
    bool m_commentEdited = false;
    bool m_saving = false;
    QTimer *m_elapsed = nullptr;
    QElapsedTimer m_searchClock;
    QString m_statusText;
    // The id a refresh after a comment update keeps current, and its row.
    QVariant m_followId;
    int m_followRow = -1;
    // The id of the recording last asked to be played, for the time marks
    // in its comment.
    QVariant m_playedId;
    // An action whose access-log entry waits for its end on another thread.
    struct PendingAccess
    {
        QString target;
        QJsonObject detail;
    };
    std::optional<PendingAccess> m_searchAccess;
    std::optional<PendingAccess> m_repairAccess;
    CommentMarks *m_marks = nullptr;

    QComboBox *m_cbSelcRelat = nullptr;
    QDateEdit *m_data = nullptr;
    QDateEdit *m_data1 = nullptr;
    QLineEdit *m_hora = nullptr;
    QLineEdit *m_hora1 = nullptr;
    QLineEdit *m_edVariavel = nullptr;
    QPushButton *m_button1 = nullptr;
    QPushButton *m_cancel = nullptr;
    QTableView *m_grid = nullptr;
    GridOptionsMenu *m_gridMenu = nullptr;
    QLabel *m_lbregistros = nullptr;
    QPlainTextEdit *m_coment = nullptr;
    QPushButton *m_button4 = nullptr;
    QPushButton *m_button6 = nullptr;
    QPushButton *m_button10 = nullptr;
};
