#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The folder tree of the data folder and the restore of the identity files.
// A start creates what is missing and only ever fills a missing identity
// file: nothing here removes or overwrites a file of the device.
class DataTree
{
public:
    // How a folder creation waits between tries (events keep running).
    using Wait = std::function<void(int ms)>;

    explicit DataTree(Wait wait = {});

    // The folders of the tree, relative to the data folder, parents first.
    static const QStringList &folders();

    // Creates the tree, then restores the box file from an older
    // installation place of this platform when the data folder has none.
    void createFolder();
    // One folder level by its full path, up to three tries with a short
    // wait after each; a folder whose parent is missing stays missing.
    void creationDuDossier(const QString &path);
    // Makes sure DATA/ and DATA/LOG/ exist and copies each missing identity
    // file from its factory copy under BOX/. Always true.
    bool checkAndCopyFiles();

    // Copies the folder tree of source into destination (both ending in
    // "/"); false when any file failed. The same path copies nothing.
    static bool copyDirectory(const QString &source, const QString &destination, bool sourceFileRemove,
                              bool destinationFileRemove);

    // Keeps the n newest files of a folder (by modification time) and deletes
    // the others; true when it deleted any.
    static bool keepNewestFiles(const QString &path, int n);

    static constexpr int creationTries = 3;
    static constexpr int creationWaitMs = 50;

private:
    void restoreFormerBoxFile();
    static void copyWhenMissing(const QString &source, const QString &destination);

    Wait m_wait;
};
