#pragma once

#include "archive/ArchiveSection.h"
#include "database/RecordingsDb.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "core/ErrorReport.h"
#include "settings/SettingsStore.h"
#include "tests/support/DbFixture.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <memory>

// The archive page as the main window builds it, on the suite's database
// server, for the tests that click through it. Header only: its users link
// the archive library.
class ArchivePage
{
public:
    // From the test's init(): the settings (a search remembers its inputs
    // there, the player its volume and speed) in settingsFile, never the
    // user's own, and the error reports caught instead of shown.
    void begin(const QString &settingsFile)
    {
        SettingsStore::setLocationOverride(SettingsStore::Key::Main, settingsFile);
        messages.clear();
        severities.clear();
        ErrorReport::setPresenter([this](const QString &m, ErrorReport::Severity severity) {
            messages << m;
            severities << severity;
        });
    }

    // A new window with the section in it, the path editor holding
    // recordings, connected and searching the seed's days (13 to 16 May
    // 2012). False when it does not connect.
    bool build(const QString &recordings)
    {
        window = std::make_unique<QWidget>();
        auto *path = new QLineEdit(recordings, window.get());
        section = new ArchiveSection(window.get(), window.get());
        section->setPathSource([path] { return path->text(); });
        DbFixture::aim(*section);
        if (!section->connectDatabase())
            return false;
        section->setSearchDates(QDate(2012, 5, 13), QDate(2012, 5, 16));
        return true;
    }

    // From the test's cleanup().
    void end()
    {
        window.reset();
        section = nullptr;
        ErrorReport::setPresenter({});
    }

    template<typename W> W *child(const char *name) const
    {
        return section->page()->findChild<W *>(QLatin1String(name));
    }

    // A search of the kind (cbSelcRelat's index) for value, by the button.
    void search(int kind, const QString &value = {})
    {
        child<QComboBox>("cbSelcRelat")->setCurrentIndex(kind);
        child<QLineEdit>("edVariavel")->setText(value);
        QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
    }

    // Makes the listed recording of that id the current row.
    void selectId(int id)
    {
        RecordingsModel *model = section->searchPage()->model();
        model->fetchAllRows();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->value(r, QStringLiteral("id")).toInt() == id) {
                section->searchPage()->setCurrentRow(r);
                return;
            }
        }
        QFAIL("id not in the list");
    }

    // Stores path as the file of the recording of that id; a test that
    // changes a seed row puts it back.
    void storePath(int id, const QString &path)
    {
        section->database()->exec(QStringLiteral("UPDATE registro SET path=:p WHERE id=:id"),
                                  { { QStringLiteral("p"), path }, { QStringLiteral("id"), id } });
    }

    std::unique_ptr<QWidget> window;
    ArchiveSection *section = nullptr;
    QStringList messages;
    QList<ErrorReport::Severity> severities;
};
