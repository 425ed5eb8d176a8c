#pragma once

#include "archive/ExportDialog.h"
#include "archive/RecordingSearch.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class CommentMarks;
class GridOptionsMenu;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class RecordingSearch;
class RecordingsDb;
class RecordingsModel;
class TPlay2Form;

// The page "Player": the search inputs, the result grid DBGrid6, the comment
// memo and the buttons that play, repair and export the current row.
class SearchPage final : public QWidget
{
    Q_OBJECT

public:
    using SaveFileChooser = std::function<QString(QWidget *parent)>;
    using ExportChooser = std::function<ExportTarget(QWidget *parent)>;
    using PlayerRunner = std::function<void(TPlay2Form *form)>;

    SearchPage(RecordingsDb *db, QWidget *parent = nullptr);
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

Q_SIGNALS:
    // btAcessos: the access log's viewer is asked for.
    void accessLogRequested();

public Q_SLOTS:
    void Button1Click();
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

    RecordingsDb *m_db;
    RecordingsModel *m_model;
    RecordingSearch *m_search;
    std::function<QString()> m_path;
    ExportChooser m_chooser;
    PlayerRunner m_runner;
    bool m_loadingComment = false;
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
    QTableView *m_grid = nullptr;
    GridOptionsMenu *m_gridMenu = nullptr;
    QLabel *m_lbregistros = nullptr;
    QPlainTextEdit *m_coment = nullptr;
    QPushButton *m_button4 = nullptr;
    QPushButton *m_button6 = nullptr;
    QPushButton *m_button10 = nullptr;
};
