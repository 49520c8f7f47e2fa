#pragma once

#include <QString>

#include <functional>

// Copy or move of the files of a folder, and of a whole folder tree. Paths
// are joined by plain concatenation, so folders end with "/". Uses no shared
// state: callable from any thread.
class FolderTransfer
{
public:
    enum Mode { Copy, Move };

    // The files of source (not its subfolders) into destination. An existing
    // destination file stays unless destinationFileRemove; the source file is
    // removed with sourceFileRemove once it is safely in place. False when any
    // file failed.
    static bool files(Mode mode, const QString &source, const QString &destination,
                      bool sourceFileRemove, bool destinationFileRemove);

    // The files of source and of every folder below it, recreating the tree
    // under destination (made when missing). Folders of source stay.
    // levelStarted, when given, is called as each folder below source is entered.
    static bool tree(Mode mode, const QString &source, const QString &destination,
                     bool sourceFileRemove, bool destinationFileRemove,
                     const std::function<void()> &levelStarted = {});
};
