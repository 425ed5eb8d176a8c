/*
 * These checks cover the files that install the program on a desktop. External validators run when
 * found on the path, and the test skips when they are not. The desktop entry and the metainfo are
 * read into flat string maps by two local helpers, then compared against the client's own
 * --version output, the build's version and the metainfo's file name. PNG icons must have their
 * stated size and an alpha channel, and the SVG must have an svg root. File paths, the client
 * binary and the version come from build-time macros.
 */
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The group "Desktop Entry" as key=value pairs, localised keys included.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QMap<QString, QString> entry;
    QFile f(path);
    // An unreadable file gives an empty map, so each later compare fails on an empty value.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The split is at the first '=', so "Exec=a=b" gives key Exec and value "a=b".
        const int eq = line.indexOf(QLatin1Char('='));
        // Group headers have no '=' and are skipped, so keys from every group land in one map, a
        // later line replacing an earlier one with the same key.
        if (eq > 0 && !line.startsWith(QLatin1Char('#')))
            entry.insert(line.left(eq), line.mid(eq + 1));
    }
    return entry;
}

// The root element's name under "root", each element's attributes under
// "element/attribute", and the text of the named elements; first ones win.
QMap<QString, QString> xmlFirsts(const QString &path, const QStringList &texts = {})
{
    QMap<QString, QString> found;
    QFile f(path);
    // An unreadable file gives an empty map, so each later compare fails on an empty value.
    if (!f.open(QIODevice::ReadOnly))
        return found;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        // Only start tags are looked at; text, ends and comments are passed over.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (!found.contains(QStringLiteral("root")))
            found.insert(QStringLiteral("root"), name);
        const QXmlStreamAttributes attributes = xml.attributes();
        for (const QXmlStreamAttribute &a : attributes) {
            const QString key = name + QLatin1Char('/') + a.name().toString();
            // First one wins: with several release elements, release/version holds the first one
            // listed.
            if (!found.contains(key))
                found.insert(key, a.value().toString());
        }
        if (texts.contains(name) && !found.contains(name))
            found.insert(name, xml.readElementText());
    }
    return found;
}

} // namespace

// The files that make the program a desktop program: the desktop entry, the
// AppStream metainfo and the icons, checked by the freedesktop.org tools
// where they are installed and against the program itself.
class TstDesktopFiles : public QObject
{
    Q_OBJECT

private:
    static QString desktopFile() { return QStringLiteral(SOURCE_DIR "/vorlan-client.desktop"); }
    static QString metainfoFile() { return QStringLiteral(METAINFO_PATH); }

    static void validateWith(const QString &tool, const QStringList &arguments)
    {
        // The tool is looked up on the path; when it is absent the test is skipped, not failed.
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty())
            QSKIP(qPrintable(tool
                             + QStringLiteral(" is not installed (package list: "
                                              "scripts/debian-packages.txt)")));
        QProcess p;
        // Output and errors are merged, so a failure shows the tool's full report.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        // The validator gets 60 s to finish.
        QVERIFY(p.waitForFinished(60000));
        const QByteArray output = p.readAll();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, output.constData());
    }

private Q_SLOTS:
    void desktopEntryValidates()
    {
        validateWith(QStringLiteral("desktop-file-validate"), { desktopFile() });
    }

    void metainfoValidates()
    {
        validateWith(QStringLiteral("appstreamcli"),
                     { QStringLiteral("validate"), QStringLiteral("--no-net"), metainfoFile() });
    }

    void desktopEntryNamesTheProgram()
    {
        const QMap<QString, QString> entry = desktopEntry(desktopFile());
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("vorlan-client"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("vorlan-client"));
        // The window's class is the application name that --version prints.
        QProcess client;
        // The client is started with --version, and the first space-separated word of its output
        // is taken: "app 2.0" gives "app".
        client.start(QStringLiteral(CLIENT_PATH), { QStringLiteral("--version") });
        QVERIFY(client.waitForFinished(30000));
        const QString name = QString::fromLocal8Bit(client.readAllStandardOutput())
                                 .section(QLatin1Char(' '), 0, 0);
        QCOMPARE(entry.value(QStringLiteral("StartupWMClass")), name);
        // Name and Comment must exist untranslated and in pt_BR and pt.
        for (const char *key :
             { "Name", "Name[pt_BR]", "Name[pt]", "Comment", "Comment[pt_BR]", "Comment[pt]" })
            QVERIFY2(!entry.value(QString::fromLatin1(key)).isEmpty(), key);
        const QStringList categories
            = entry.value(QStringLiteral("Categories")).split(QLatin1Char(';'));
        QVERIFY(categories.contains(QStringLiteral("Office")));
        QVERIFY(categories.contains(QStringLiteral("Telephony")));
    }

    void metainfoMatchesTheProgram()
    {
        const QMap<QString, QString> meta
            = xmlFirsts(metainfoFile(), { QStringLiteral("id"), QStringLiteral("launchable") });
        QCOMPARE(meta.value(QStringLiteral("root")), QStringLiteral("component"));
        QCOMPARE(meta.value(QStringLiteral("launchable")), QStringLiteral("vorlan-client.desktop"));
        // The first release listed must carry the version this build was made with.
        QCOMPARE(meta.value(QStringLiteral("release/version")), QStringLiteral(VORLAN_VERSION));
        // The file must be named after its own id plus ".metainfo.xml".
        QCOMPARE(QFileInfo(metainfoFile()).fileName(),
                 meta.value(QStringLiteral("id")) + QStringLiteral(".metainfo.xml"));
    }

    void iconsHaveTheirSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("48") << 48;
        QTest::newRow("256") << 256;
    }

    void iconsHaveTheirSizes()
    {
        QFETCH(int, size);
        const QImage image(QStringLiteral(SOURCE_DIR "/icons/vorlan-client-%1.png").arg(size));
        QCOMPARE(image.size(), QSize(size, size));
        // The PNG must keep an alpha channel.
        QVERIFY(image.hasAlphaChannel());
        // The SVG is checked once per row; only its root element's name is compared.
        const QMap<QString, QString> svg
            = xmlFirsts(QStringLiteral(SOURCE_DIR "/icons/vorlan-client.svg"));
        QCOMPARE(svg.value(QStringLiteral("root")), QStringLiteral("svg"));
    }
};

// Runs under a core application; no windows are needed to read the files.
QTEST_GUILESS_MAIN(TstDesktopFiles)
#include "tst_desktopfiles.moc"
