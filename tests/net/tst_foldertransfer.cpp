/*
 * Checks that Worker's MoveFolder and copyFolder walk a folder tree level by level, report through
 * resultReady, and leave the expected files on both sides, and that the static CopyFiles works
 * when run on a thread of its own. Each case writes its trees into a TempDataDir with writeTree
 * and runs one transfer under a QSignalSpy. It then compares what readTree finds in source and
 * destination with the row's expected trees. The moveAndCopy rows pair the remove flags with the
 * trees expected afterwards and a final status, where 2 goes with a true return.
 */
#include "tempdatadir.h"
#include "worker.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A folder tree as relative path -> content; a path ending with "/" is a folder.
using Tree = QMap<QString, QByteArray>;

// Makes root and every entry under it, creating a file's parent folders first, so a key such as
// p1/deep/c.txt needs no separate folder keys. QVERIFY ends the running test if a file cannot be
// opened.
void writeTree(const QString &root, const Tree &tree)
{
    QDir().mkpath(root);
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        // A key ending in '/' only makes an empty folder and its value is ignored, which lets a
        // row put a folder named a.txt/ where a file must go.
        if (it.key().endsWith('/')) {
            QDir().mkpath(root + it.key());
            continue;
        }
        QDir().mkpath(QFileInfo(root + it.key()).absolutePath());
        QFile f(root + it.key());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
}

// Files only (folders that hold files show through their files).
Tree readTree(const QString &root)
{
    // Keys are each found path with root's length cut off, so they line up with the relative keys
    // given to writeTree; empty folders leave no entry.
    Tree tree;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        tree.insert(path.mid(root.size()), f.readAll());
    }
    return tree;
}

// Counts every folder below root at any depth, not root itself. For the nested tree that is p1,
// p1/deep, p2, p2/d and p2/d/e, so 5.
int folderCount(const QString &root)
{
    int count = 0;
    for (QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++count;
    return count;
}

} // namespace

class TestFolderTransfer : public QObject
{
    Q_OBJECT
private slots:
    void moveAndCopy_data();
    void moveAndCopy();
    void copyFilesFromAnotherThread();
};

void TestFolderTransfer::moveAndCopy_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("sourceRemove");
    QTest::addColumn<bool>("destinationRemove");
    QTest::addColumn<Tree>("source");
    QTest::addColumn<Tree>("destination");   // before
    QTest::addColumn<Tree>("sourceAfter");
    QTest::addColumn<Tree>("destinationAfter");
    QTest::addColumn<int>("finalStatus");

    // Four levels deep, with files at several depths, so every level of the walk is exercised.
    const Tree nested{{"a.txt", "A"}, {"p1/b.txt", "B"}, {"p1/deep/c.txt", "C"}, {"p2/d/e/f.txt", "F"}};
    QTest::newRow("move nested tree into a missing folder")
        << true << false << false << nested << Tree() << Tree() << nested << 2;
    QTest::newRow("copy nested tree") << false << false << false << nested << Tree() << nested << nested << 2;
    QTest::newRow("copy with source removal")
        << false << true << false << nested << Tree() << Tree() << nested << 2;
    QTest::newRow("existing file kept, source removed")
        << true << true << false << Tree{{"a.txt", "new"}} << Tree{{"a.txt", "old"}}
        << Tree() << Tree{{"a.txt", "old"}} << 2;
    QTest::newRow("existing file kept, source stays")
        << true << false << false << Tree{{"a.txt", "new"}} << Tree{{"a.txt", "old"}}
        << Tree{{"a.txt", "new"}} << Tree{{"a.txt", "old"}} << 2;
    QTest::newRow("existing file replaced")
        << false << false << true << Tree{{"a.txt", "new"}} << Tree{{"a.txt", "old"}}
        << Tree{{"a.txt", "new"}} << Tree{{"a.txt", "new"}} << 2;
    // A folder stands where a file must go: that file fails and its source is kept.
    QTest::newRow("failing file keeps its source")
        << true << true << true << Tree{{"a.txt", "A"}, {"b.txt", "B"}} << Tree{{"a.txt/", ""}}
        << Tree{{"a.txt", "A"}} << Tree{{"b.txt", "B"}} << 3;
    QTest::newRow("failing nested folder")
        << false << false << false << Tree{{"p/x.txt", "X"}, {"y.txt", "Y"}} << Tree{{"p", "a file"}}
        << Tree{{"p/x.txt", "X"}, {"y.txt", "Y"}} << Tree{{"p", "a file"}, {"y.txt", "Y"}} << 3;
    QTest::newRow("missing source") << true << true << false << Tree() << Tree() << Tree() << Tree() << 2;
}

void TestFolderTransfer::moveAndCopy()
{
    QFETCH(bool, move);
    QFETCH(bool, sourceRemove);
    QFETCH(bool, destinationRemove);
    QFETCH(Tree, source);
    QFETCH(Tree, destination);
    QFETCH(Tree, sourceAfter);
    QFETCH(Tree, destinationAfter);
    QFETCH(int, finalStatus);

    TempDataDir data;
    const QString src = data.dataDir() + QStringLiteral("VARNELLE/DOWNLOAD/");
    const QString dst = data.dataDir() + QStringLiteral("VARNELLE/DATA/new/");
    if (!source.isEmpty())
        writeTree(src, source);
    if (!destination.isEmpty())
        writeTree(dst, destination);

    // Counted before the transfer, since a move or source removal can take folders away. For the
    // nested tree this gives 1 + 5 = 6 opening signals, and for the missing source it gives 1.
    const int levels = 1 + folderCount(src);
    Worker worker;
    // Attached before the call so that no signal from the transfer is missed.
    QSignalSpy spy(&worker, &Worker::resultReady);
    const bool ok = move ? worker.MoveFolder(src, dst, sourceRemove, destinationRemove)
                         : worker.copyFolder(src, dst, sourceRemove, destinationRemove);

    // Only rows ending on status 2 expect true; both failing rows end on 3 and expect false.
    QCOMPARE(ok, finalStatus == 2);
    // Every level starts with a 1; only the whole tree ends, so no 2 comes before the last file.
    QCOMPARE(spy.size(), levels + 1);
    for (int i = 0; i < levels; ++i)
        QCOMPARE(spy.at(i), (QVariantList{QStringLiteral("m_FLAG_Copy"), 1}));
    QCOMPARE(spy.last(), (QVariantList{QStringLiteral("m_FLAG_Copy"), finalStatus}));
    // The destination exists afterwards in every row, also the missing-source row where neither
    // tree was written.
    QVERIFY(QFileInfo(dst).isDir());
    QCOMPARE(readTree(src), sourceAfter);
    QCOMPARE(readTree(dst), destinationAfter);
    QVERIFY(!QFileInfo::exists(data.root() + QStringLiteral("/new"))); // never made beside the data folder
}

void TestFolderTransfer::copyFilesFromAnotherThread()
{
    TempDataDir data;
    const QString src = data.dataDir() + QStringLiteral("A/");
    const QString dst = data.dataDir() + QStringLiteral("B/");
    writeTree(src, Tree{{"1.txt", "one"}, {"2.txt", "two"}});
    QDir().mkpath(dst);
    bool ok = false;
    // The lambda captures ok, src and dst by reference; wait keeps them alive until the thread
    // ends, and the 10 s limit turns a hang into a failure.
    QThread *thread = QThread::create([&] { ok = Worker::CopyFiles(src, dst, false, false); });
    thread->start();
    QVERIFY(thread->wait(10000));
    delete thread;
    QVERIFY(ok);
    QCOMPARE(readTree(dst), (Tree{{"1.txt", "one"}, {"2.txt", "two"}}));

    Worker worker;
    QSignalSpy spy(&worker, &Worker::resultReady);
    QVERIFY(worker.MoveFolder(src, src, true, true)); // same folder: nothing moves
    // With no subfolders there is one level, so one opening signal plus the final one gives 2.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(readTree(src).size(), 2);
}

QTEST_MAIN(TestFolderTransfer)
#include "tst_foldertransfer.moc"
