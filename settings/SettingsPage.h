#pragma once

#include <QHash>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QVBoxLayout;

// The page "Configurações": every editor stores its whole text under its
// value name at each change, so the store always equals what is shown; the
// running program picks the values up at its next start.
class SettingsPage final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    // The database editors write to the per-user key on class 5.
    void setWindowsVersionClass(int versionClass) { m_versionClass = versionClass; }

    // Start-up loading: puts text into the editor that stores valueName; when
    // it differs from what the editor shows, the value is stored again as a
    // change would. A failed write throws (and ends the start-up sequence).
    // False when no editor of the page stores that value.
    bool loadStored(const QString &valueName, const QString &text);

    // The optional TLS values as start-up read them; shown without storing.
    void loadTls(bool enabled, const QString &caFile);

    QLineEdit *editor(const QString &editorName) const;

    // The three texts read while the program runs, so that an edit counts at
    // once: the chat name (edusuario), the servers' address (edtURL) and the
    // recordings folder (edPathGrava).
    QString chatUser() const;
    QString serverAddress() const;
    QString recordingsPath() const;
    QCheckBox *cbIniciaWindows() const { return m_cbIniciaWindows; }
    QCheckBox *cbTLSBD() const { return m_cbTLSBD; }

    // "Som nos alarmes", the optional value SomAlarme ("True"/"False"; absent
    // means on). Read apart from the start-up sequence: a store that cannot
    // be read leaves the sound on and ends nothing. A click stores it.
    QCheckBox *cbSomAlarme() const { return m_cbSomAlarme; }
    void loadSomAlarme();

    // The group "Canais", filled by the chat endpoints editor.
    QGroupBox *channelsGroup() const { return m_channelsGroup; }

    // The value name stored by an editor ("edtURL" stores "IPServidor").
    static QString valueNameOf(const QString &editorName);
    static bool isDatabaseEditor(const QString &editorName);

private:
    void editorChange(QLineEdit *editor);
    // The access log's entry of an edit, when it ends.
    void recordChange(QLineEdit *editor);
    void store(QLineEdit *editor);
    QLineEdit *addEditor(QWidget *group, const QString &name, bool upperCase = false);

    QList<QLineEdit *> m_editors;
    QCheckBox *m_cbIniciaWindows = nullptr;
    QCheckBox *m_cbTLSBD = nullptr;
    QCheckBox *m_cbSomAlarme = nullptr;
    QGroupBox *m_channelsGroup = nullptr;
    int m_versionClass = 0;
    bool m_loading = false;
    // Editors changed since their editing began, with the last store's result.
    QHash<QLineEdit *, QString> m_changed;
};
