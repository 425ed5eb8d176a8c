/*
 * Builds the settings page from a table of editors and stores each editor's value as it is typed.
 * Every change of an editor's text is written at once through store(), and its result is kept in
 * m_changed. When editing ends, recordChange turns that result into one access-log entry.
 * m_loading marks start-up filling (loadStored, loadTls), so that setText and setChecked calls
 * made in code neither store nor log through the signal handlers. The alarm-sound and TLS
 * checkboxes store their own values directly from their signals.
 */
#include "settings/SettingsPage.h"

#include "core/AccessLog.h"
#include "core/DesignName.h"
#include "core/ErrorReport.h"
#include "core/widgets/UpperCaseLineEdit.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The access log keeps which value changed, never the value.
void recordSetting(const QString &valueName, const QString &result)
{
    if (valueName.compare(QLatin1String("SenhaBD"), Qt::CaseInsensitive) == 0)
        return; // nothing of the password, not even that it changed
    AccessLog::record(QStringLiteral("configuracao"), valueName,
                      { { QStringLiteral("valor"), valueName } }, result);
}

// Turns ErrorReport::guarded's outcome into the access log's result text.
QString storeResult(bool stored)
{
    return stored ? AccessLog::ok() : AccessLog::failed(QStringLiteral("o valor não foi gravado"));
}

struct EditorEntry
{
    const char *editor;
    const char *value;
    const char *caption;
    // True sends the write to the store chosen by SettingsStore::databaseKey, and the write does
    // not create that store's key.
    bool database;
};

// Editor, the value it stores, and its caption. The handlers of the design
// (edIPLocalChange, edtURLChange, ...) are this one table applied by
// SettingsPage::editorChange.
constexpr EditorEntry kEditors[] = {
    { "edIPLocal", "IPLocal", "IP Local", false },
    { "edtURL", "IPServidor", "IP Servidor", false },
    { "edusuario", "UsuarioClient", "Usuário Chat", false },
    { "edPortaChatLocal", "PortaServidorChat", "Porta Chat", false },
    { "edPortaServidor", "PortaServidor", "Porta Áudio 1", false },
    { "edPortaServidor2", "PortaServidor2", "Porta Áudio 2", false },
    { "edPortaStatus", "PortaStatus", "Porta Status 1", false },
    { "edPortaStatus2", "PortaStatus2", "Porta Status 2", false },
    { "edHostBD", "HostBD", "Servidor", true },
    { "edPortaBD", "PortaBD", "Porta", true },
    { "edUserBD", "UserBD", "Usuário", true },
    { "edSenhaBD", "SenhaBD", "Senha", true },
    { "edNomeBanco", "NomeBanco", "Nome do Banco", true },
    { "edTLSCABD", "TLSCABD", "Certificado CA", true },
    { "edPathGrava", "PathGravacoes", "", false },
};

// Linear search of kEditors by object name, null for a name not in the table. The constructor
// reads caption from the result without checking, so every name it builds must be listed there.
const EditorEntry *entryOf(const QString &editorName)
{
    for (const EditorEntry &e : kEditors) {
        if (editorName == QLatin1String(e.editor))
            return &e;
    }
    return nullptr;
}

} // namespace

QString SettingsPage::valueNameOf(const QString &editorName)
{
    const EditorEntry *e = entryOf(editorName);
    return e ? QString::fromLatin1(e->value) : QString();
}

bool SettingsPage::isDatabaseEditor(const QString &editorName)
{
    const EditorEntry *e = entryOf(editorName);
    return e && e->database;
}

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);

    auto *note = new QLabel(this);
    note->setTextFormat(Qt::RichText);
    note->setText(QStringLiteral(
        "Para que as alterações tenham efeito é necessário reiniciar programa. Pra reiniciar "
        "clique <a href=\"#\" style=\"color:blue\">aqui.</a>"));
    // The link restarts nothing: the user restarts by closing and starting
    // the program, as the note says.
    note->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    note->setOpenExternalLinks(false);
    page->addWidget(note);

    auto *grid = new QGridLayout;
    page->addLayout(grid);

    auto *comunicacao = new QGroupBox(QStringLiteral("Comunicação"), this);
    auto *comForm = new QFormLayout(comunicacao);
    for (const char *name :
         { "edIPLocal", "edtURL", "edusuario", "edPortaChatLocal", "edPortaServidor",
           "edPortaServidor2", "edPortaStatus", "edPortaStatus2" }) {
        const QString editorName = QString::fromLatin1(name);
        QLineEdit *ed
            = addEditor(comunicacao, editorName, editorName == QLatin1String("edusuario"));
        comForm->addRow(QString::fromUtf8(entryOf(editorName)->caption), ed);
    }
    m_cbIniciaWindows = new QCheckBox(QStringLiteral("Inicializa com o Windows"), comunicacao);
    named(m_cbIniciaWindows, QStringLiteral("cbIniciaWindows"));
    comForm->addRow(m_cbIniciaWindows);
    m_cbSomAlarme = new QCheckBox(QStringLiteral("Som nos alarmes"), comunicacao);
    named(m_cbSomAlarme, QStringLiteral("cbSomAlarme"));
    // Checked before any loading, in line with the rule that an absent SomAlarme means on.
    m_cbSomAlarme->setChecked(true);
    comForm->addRow(m_cbSomAlarme);
    // clicked, unlike toggled, fires only on user action, so loadSomAlarme's setChecked never
    // stores the value back and needs no m_loading guard.
    connect(m_cbSomAlarme, &QCheckBox::clicked, this, [](bool on) {
        const bool stored = ErrorReport::guarded([on] {
            SettingsStore().write(QStringLiteral("SomAlarme"),
                                  on ? QStringLiteral("True") : QStringLiteral("False"));
        });
        recordSetting(QStringLiteral("SomAlarme"), storeResult(stored));
    });
    grid->addWidget(comunicacao, 0, 0, 2, 1);

    m_channelsGroup = new QGroupBox(QStringLiteral("Canais"), this);
    grid->addWidget(m_channelsGroup, 0, 1);

    auto *banco = new QGroupBox(QStringLiteral("Banco de Dados"), this);
    auto *bdForm = new QFormLayout(banco);
    for (const char *name : { "edHostBD", "edPortaBD", "edUserBD", "edSenhaBD", "edNomeBanco" }) {
        const QString editorName = QString::fromLatin1(name);
        bdForm->addRow(QString::fromUtf8(entryOf(editorName)->caption),
                       addEditor(banco, editorName));
    }
    // Optional TLS to the server, stored as the database editors store.
    m_cbTLSBD = new QCheckBox(QStringLiteral("Conexão com TLS"), banco);
    named(m_cbTLSBD, QStringLiteral("cbTLSBD"));
    bdForm->addRow(m_cbTLSBD);
    bdForm->addRow(QString::fromUtf8(entryOf(QStringLiteral("edTLSCABD"))->caption),
                   addEditor(banco, QStringLiteral("edTLSCABD")));
    // toggled also fires for loadTls's setChecked, hence the m_loading check; the false argument
    // makes a missing database key fail the write instead of creating it.
    connect(m_cbTLSBD, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        const bool stored = ErrorReport::guarded([&] {
            SettingsStore(SettingsStore::databaseKey(m_versionClass))
                .write(QStringLiteral("TLSBD"),
                       on ? QStringLiteral("True") : QStringLiteral("False"), false);
        });
        recordSetting(QStringLiteral("TLSBD"), storeResult(stored));
    });
    grid->addWidget(banco, 1, 1);

    auto *gravacoes = new QGroupBox(QStringLiteral("Selecione o diretório das gravações"), this);
    auto *gravRow = new QHBoxLayout(gravacoes);
    QLineEdit *path = addEditor(gravacoes, QStringLiteral("edPathGrava"));
    auto *browse = new QToolButton(gravacoes);
    browse->setText(QStringLiteral("..."));
    gravRow->addWidget(path);
    gravRow->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, [this, path] {
        const QString dir = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Selecione o Diretório"), path->text());
        // A cancelled dialog returns an empty string and leaves the path as it is; a chosen folder
        // goes in through setText, whose textChanged stores it just as typing would.
        if (!dir.isEmpty())
            path->setText(QDir::toNativeSeparators(dir));
    });
    page->addWidget(gravacoes);
    page->addStretch();
}

void SettingsPage::loadSomAlarme()
{
    bool on = true;
    try {
        const QString text = SettingsStore().read(QStringLiteral("SomAlarme"));
        // An absent value reads as an empty string and so leaves the sound on; only 'False', in
        // any letter case, turns it off.
        on = text.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    } catch (const std::exception &) {
        // Not text: the default stands.
    }
    m_cbSomAlarme->setChecked(on);
}

QLineEdit *SettingsPage::addEditor(QWidget *group, const QString &name, bool upperCase)
{
    QLineEdit *ed = upperCase ? new UpperCaseLineEdit(group) : new QLineEdit(group);
    named(ed, name);
    m_editors.append(ed);
    // Each keystroke stores the whole text, so the store follows every intermediate state of an
    // edit.
    connect(ed, &QLineEdit::textChanged, this, [this, ed] {
        if (!m_loading)
            editorChange(ed);
    });
    // editingFinished turns the pending result into at most one log entry when the edit ends.
    connect(ed, &QLineEdit::editingFinished, this, [this, ed] { recordChange(ed); });
    return ed;
}

void SettingsPage::loadTls(bool enabled, const QString &caFile)
{
    // Without the flag, both setChecked and setText would store through the handlers set up by the
    // constructor and addEditor.
    m_loading = true;
    m_cbTLSBD->setChecked(enabled);
    editor(QStringLiteral("edTLSCABD"))->setText(caFile);
    m_loading = false;
}

QLineEdit *SettingsPage::editor(const QString &editorName) const
{
    // Null for an unknown name; chatUser, serverAddress and recordingsPath dereference the result
    // for names the constructor always creates.
    for (QLineEdit *ed : m_editors) {
        if (ed->objectName() == editorName)
            return ed;
    }
    return nullptr;
}

void SettingsPage::editorChange(QLineEdit *ed)
{
    // Overwrites any earlier result for this editor, so the log gets the outcome of the last
    // keystroke's write, for example ok after an earlier failure.
    m_changed[ed] = storeResult(ErrorReport::guarded([&] { store(ed); }));
}

void SettingsPage::recordChange(QLineEdit *ed)
{
    // One entry per edit, when the focus leaves the editor; the last store's result.
    const auto changed = m_changed.constFind(ed);
    // No store since the last entry, for example when focus leaves without typing, so nothing is
    // logged.
    if (changed == m_changed.cend())
        return;
    const QString result = changed.value();
    // Erased so that the next edit starts without a pending result.
    m_changed.erase(changed);
    recordSetting(valueNameOf(ed->objectName()), result);
}

void SettingsPage::store(QLineEdit *ed)
{
    const QString name = ed->objectName();
    const QString value = valueNameOf(name);
    if (isDatabaseEditor(name)) {
        // The database values go to the per-user key on class 5 and are never
        // created there: a missing key makes the write fail.
        SettingsStore(SettingsStore::databaseKey(m_versionClass)).write(value, ed->text(), false);
    } else {
        SettingsStore().write(value, ed->text());
    }
}

QString SettingsPage::chatUser() const
{
    return editor(QStringLiteral("edusuario"))->text();
}

QString SettingsPage::serverAddress() const
{
    return editor(QStringLiteral("edtURL"))->text();
}

QString SettingsPage::recordingsPath() const
{
    return editor(QStringLiteral("edPathGrava"))->text();
}

bool SettingsPage::loadStored(const QString &valueName, const QString &text)
{
    QLineEdit *ed = nullptr;
    // Value names are unique in kEditors, so at most one editor matches even though the loop does
    // not break.
    for (const EditorEntry &e : kEditors) {
        if (valueName == QLatin1String(e.value))
            ed = editor(QString::fromLatin1(e.editor));
    }
    if (!ed)
        return false;
    // An unchanged text is neither set nor stored again.
    if (ed->text() == text)
        return true;
    // setText under m_loading skips the textChanged handler, so start-up leaves no m_changed entry
    // and no access-log entry.
    m_loading = true;
    ed->setText(text);
    m_loading = false;
    // Called directly rather than through ErrorReport::guarded, so a failed write throws out to
    // the start-up sequence.
    store(ed);
    return true;
}
