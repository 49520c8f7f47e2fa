#pragma once

#include <QString>

// Deletes a folder and everything in it, logging each file and folder.
// A symbolic link is removed as a link: nothing it points to outside the
// tree is touched. False when something stayed.
bool deleteFolderTree(const QString &path);
