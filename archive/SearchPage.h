#pragma once

#include "archive/ExportDialog.h"
#include "archive/RecordingSearch.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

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
class TPlay2Form;

// The page "Player": the search inputs, the result grid DBGrid6, the comment
// memo and the buttons that play, repair and export the current row. Every
// statement runs on the database worker: while a search runs the window
// answers, its rows can be played as they come, and "Cancelar" (or Esc)
// ends it.
class SearchPage final : public QWidget
{
    Q_OBJECT

public:
    using SaveFileChooser = std::function<QString(QWidget *parent)>;
    using ExportChooser = std::function<ExportTarget(QWidget *parent)>;
    using PlayerRunner = std::function<void(TPlay2Form *form)>;

    SearchPage(DatabaseWorker *worker, QWidget *parent = nullptr);
    ~SearchPage() override;

    // The recordings folder as the settings page shows it when a recording opens.
    void setPathSource(std::function<QString()> source);
    void setSearchDates(const QDate &from, const QDate &to);

    // Seams: the save dialog and the showing of the player window.
    // A plain file chooser always picks the ".txt" export.
    void setSaveFileChooser(SaveFileChooser chooser);
    void setExportChooser(ExportChooser chooser);
    void setPlayerRunner(PlayerRunner runner);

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

public Q_SLOTS:
    void Button1Click();
    void btCancelarPesquisaClick();
    void DBGrid6DblClick();
    void Button6Click();
    void Button2Click();
    void Button10Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void applyGridLayout();
    // pattern with each 0 replaced by the digit widest in the grid's font.
    QString widestDigits(const QString &pattern) const;
    void showCurrentComment();
    void updateCount();
    void markPlayedRecording(qint64 milliseconds);
    void buildGridMenu();
    void copyCurrentRow();
    void openRecordingFolder();
    void exportCsv(const QString &fileName);
    void setSearching(bool on);
    void setStatus(const QString &text);
    void showElapsed();
    void searchFinished();
    void searchFailed(const QString &message);
    void rowsArrived();
    // After a comment update's refresh: the recording that was current.
    void followSavedRow();

    DatabaseWorker *m_worker;
    RecordingsModel *m_model;
    RecordingSearch *m_search;
    std::function<QString()> m_path;
    ExportChooser m_chooser;
    PlayerRunner m_runner;
    bool m_loadingComment = false;
    bool m_commentEdited = false;
    bool m_saving = false;
    QTimer *m_elapsed = nullptr;
    QElapsedTimer m_searchClock;
    QString m_statusText;
    // The id a refresh after a comment update keeps current, and its row.
    QVariant m_followId;
    int m_followRow = -1;
    // The player open beside the page and the id of its recording, for the
    // time marks in its comment.
    QPointer<TPlay2Form> m_openPlayer;
    QVariant m_playedId;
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
