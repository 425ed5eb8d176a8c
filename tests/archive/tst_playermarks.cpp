#include "archive/ArchiveSection.h"
#include "archive/CommentUpdate.h"
#include "archive/Play2Form.h"
#include "archive/RecordingPlayback.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "core/ErrorReport.h"
#include "settings/SettingsStore.h"
#include "tests/support/ArchivePage.h"
#include "tests/support/WaveBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kPlayedId = 2; // D:\Gravacoes\2012\05\13\ramal2001b.wav
const QString kStoredComment = QStringLiteral("CLIENTE PEDIU RETORNO");
} // namespace

// Time marks between the player and the search page's comment, on the
// suite's database and a real recording file under the recordings folder.
class TestPlayerMarks final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void markGoesIntoThePlayedRecordingsComment();
    void newRecordingReplacesTheOpenPlayer();

private:
    TPlay2Form *openPlayed();

    QTemporaryDir m_dir;
    ArchivePage m_archive;
};

void TestPlayerMarks::init()
{
    QVERIFY(m_dir.isValid());
    m_archive.begin(m_dir.filePath(QStringLiteral("config.ini")));
    // 100 s of A-law, as the recorder writes it, where the stored path maps to.
    const QString folder = m_dir.filePath(QStringLiteral("gravacoes/2012/05/13"));
    QVERIFY(QDir().mkpath(folder));
    QFile wave(folder + QStringLiteral("/ramal2001b.wav"));
    QVERIFY(wave.open(QIODevice::WriteOnly));
    wave.write(WaveBuilder::alaw(QByteArray(100 * 8000, char(0xD5))));
    wave.close();

    QVERIFY(m_archive.build(m_dir.filePath(QStringLiteral("gravacoes"))));
    m_archive.window->resize(900, 600);
    m_archive.window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_archive.window.get()));
}

void TestPlayerMarks::cleanup()
{
    // Other tests of the suite read this comment as the seed left it.
    if (m_archive.section)
        CommentUpdate::save(m_archive.fixtureDb(), kPlayedId, kStoredComment);
    m_archive.end();
}

// "Todas Gravações", the recording of id 2 double-clicked, its player
// loaded and paused.
TPlay2Form *TestPlayerMarks::openPlayed()
{
    m_archive.search(7);
    m_archive.selectId(kPlayedId);
    auto *grid = m_archive.child<QTableView>("DBGrid6");
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                       grid->visualRect(grid->currentIndex()).center());
    const auto forms = m_archive.window->findChildren<TPlay2Form *>();
    if (forms.isEmpty())
        return nullptr;
    TPlay2Form *form = forms.last(); // the newest; a replaced one may await deletion

    if (form->playback()->isLoading())
        QSignalSpy(form->playback(), &RecordingPlayback::loaded).wait(10000);
    form->playback()->pause();
    return form;
}

void TestPlayerMarks::markGoesIntoThePlayedRecordingsComment()
{
    QPointer<TPlay2Form> form = openPlayed();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QVERIFY(form->playback()->isDecoded());
    QCOMPARE(form->playback()->duration(), qint64(100000));
    auto *memo = m_archive.child<QPlainTextEdit>("MComent");
    auto *button4 = m_archive.child<QPushButton>("Button4");
    QCOMPARE(memo->toPlainText(), kStoredComment);
    memo->moveCursor(QTextCursor::End);

    form->seek(75400);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("btMarcar")), Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), kStoredComment + QStringLiteral("[01:15] "));
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    QTest::keyClicks(memo, QStringLiteral("pediu gerente"));
    QCOMPARE(memo->toPlainText(), kStoredComment + QStringLiteral("[01:15] pediu gerente"));
    QVERIFY(button4->isEnabled());

    // The supervisor looked at another row meanwhile: the next mark still
    // goes to the played recording, whose row comes back.
    QTest::mouseClick(button4, Qt::LeftButton);
    QVERIFY(m_archive.waitForSearch());
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('|'))));
    m_archive.selectId(3);
    QCOMPARE(memo->toPlainText(), QStringLiteral("O'BRIEN LIGOU"));
    form->seek(5000);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("btMarcar")), Qt::LeftButton);
    RecordingsModel *model = m_archive.section->searchPage()->model();
    QCOMPARE(
        model->value(m_archive.section->searchPage()->currentRow(), QStringLiteral("id")).toInt(),
        kPlayedId);
    QVERIFY(memo->toPlainText().startsWith(QStringLiteral("[00:05] ")));

    // A double-click on a mark seeks the open player there.
    memo->setPlainText(kStoredComment + QStringLiteral(" [01:15] pediu gerente"));
    QTextCursor at(memo->document());
    at.setPosition(kStoredComment.size() + 4);
    const QPoint point = memo->cursorRect(at).center();
    form->seek(0);
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(form->playback()->position(), qint64(75000));

    // Saved as before, and found again by the comment search.
    QTest::mouseClick(button4, Qt::LeftButton);
    QVERIFY(m_archive.waitForSearch());
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('|'))));
    m_archive.search(8, QStringLiteral("[01:15]"));
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QStringLiteral("1"));
    QCOMPARE(model->value(0, QStringLiteral("id")).toInt(), kPlayedId);
    form->close();
    QTRY_VERIFY(form.isNull());
}

void TestPlayerMarks::newRecordingReplacesTheOpenPlayer()
{
    QPointer<TPlay2Form> first = openPlayed();
    QVERIFY(first);
    QPointer<TPlay2Form> second = openPlayed();
    QVERIFY(second);
    QVERIFY(first != second);
    QTRY_VERIFY(first.isNull());
    QCOMPARE(m_archive.window->findChildren<TPlay2Form *>().size(), 1);
    second->close();
}

QTEST_MAIN(TestPlayerMarks)
#include "tst_playermarks.moc"
