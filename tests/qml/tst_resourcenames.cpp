#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>

// Every picture, sound and QML file that the program's sources name exists
// in the resources built into it: a name without its file fails here rather
// than as an empty picture or a silent sound on a screen.
class TestResourceNames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyNamedResourceExists();

private:
    // Resource path (":/...") of each file of the qrc files, by its path on disk.
    void readQrc(const QString &qrcPath);
    QStringList sourceFiles() const;

    QString m_source;
    QHash<QString, QString> m_resourceOf;
};

void TestResourceNames::initTestCase()
{
    m_source = QDir::cleanPath(qEnvironmentVariable("KORVO_SOURCE_DIR"));
    QVERIFY(QFileInfo(m_source + QStringLiteral("/CMakeLists.txt")).exists());
    for (const QString &folder : {QStringLiteral("/qml"), QStringLiteral("/resources")}) {
        const QDir dir(m_source + folder);
        for (const QString &qrc : dir.entryList({QStringLiteral("*.qrc")}, QDir::Files))
            readQrc(dir.filePath(qrc));
    }
}

void TestResourceNames::readQrc(const QString &qrcPath)
{
    QFile file(qrcPath);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(qrcPath));
    const QDir base = QFileInfo(qrcPath).absoluteDir();
    QXmlStreamReader xml(&file);
    QString prefix;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("qresource")) {
            prefix = xml.attributes().value(QLatin1String("prefix")).toString();
        } else if (xml.name() == QLatin1String("file")) {
            const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
            const QString path = xml.readElementText().trimmed();
            const QString name = alias.isEmpty() ? path : alias;
            m_resourceOf.insert(QDir::cleanPath(base.filePath(path)),
                                QDir::cleanPath(QStringLiteral(":/") + prefix + QLatin1Char('/') + name));
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(qrcPath + QStringLiteral(": ") + xml.errorString()));
}

// The program's own sources: not the tests, benchmarks or build folders.
QStringList TestResourceNames::sourceFiles() const
{
    QStringList files;
    const QDir root(m_source);
    const QStringList skipped{QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("docs")};
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (skipped.contains(folder) || folder.startsWith(QLatin1String("build"))
            || QFileInfo::exists(root.filePath(folder + QStringLiteral("/CMakeCache.txt"))))
            continue;
        QDirIterator it(root.filePath(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"), QStringLiteral("*.js")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    return files;
}

void TestResourceNames::everyNamedResourceExists()
{
    // ":/name" or "qrc:/name" opening a string or a style sheet's url(...).
    const QRegularExpression absolute(QStringLiteral(R"re((?<=["(])(?:qrc:/+|:/)([A-Za-z0-9_][A-Za-z0-9_./%@-]*))re"));
    // A picture or sound named relative to the QML file that names it.
    const QRegularExpression relative(
            QStringLiteral(R"re("([A-Za-z0-9_.][A-Za-z0-9_./-]*\.(?:png|jpg|jpeg|gif|svg|mp3|wav))")re"));
    const QRegularExpression argument(QStringLiteral("%\\d"));

    QStringList missing;
    QSet<QString> checked;
    auto check = [&](const QString &resource, const QString &where) {
        checked.insert(resource);
        if (!QFileInfo::exists(resource))
            missing << resource + QStringLiteral("  (") + where + QLatin1Char(')');
    };

    const QStringList files = sourceFiles();
    QVERIFY(!files.isEmpty());
    for (const QString &path : files) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString text = QString::fromUtf8(file.readAll());
        const QString where = QDir(m_source).relativeFilePath(path);

        auto names = absolute.globalMatch(text);
        while (names.hasNext()) {
            // A name built with an argument is checked with its first value.
            QString name = names.next().captured(1);
            name.replace(argument, QStringLiteral("1"));
            check(QDir::cleanPath(QStringLiteral(":/") + name), where);
        }

        const QString resource = m_resourceOf.value(QDir::cleanPath(path));
        if (resource.isEmpty() || !(path.endsWith(QLatin1String(".qml")) || path.endsWith(QLatin1String(".js"))))
            continue;
        const QUrl base(QStringLiteral("qrc") + resource);
        auto relatives = relative.globalMatch(text);
        while (relatives.hasNext()) {
            const QString name = relatives.next().captured(1);
            check(QStringLiteral(":") + base.resolved(QUrl(name)).path(), where);
        }
    }
    QVERIFY(checked.contains(QStringLiteral(":/qml/EcranPrincipal.qml")));
    missing.removeDuplicates();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("named but not built in:\n") + missing.join('\n')));
}

QTEST_GUILESS_MAIN(TestResourceNames)
#include "tst_resourcenames.moc"
