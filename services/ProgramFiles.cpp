/*
 * Lists where a part may be found: under the executable's folder first, then under the build tree
 * when CMake's cache file marks one.
 */
#include "ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ProgramFiles {

QString buildTree()
{
    QDir dir(QCoreApplication::applicationDirPath());
    // Two tries: the executable's own folder, then its parent; a failed cdUp at the root ends the
    // search early.
    for (int up = 0; up < 2; ++up) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt"))))
            return dir.absolutePath();
        if (!dir.cdUp())
            break;
    }
    return QString();
}

QStringList candidates(const QString &installed, const QString &inBuildTree)
{
    QStringList found{QDir(QCoreApplication::applicationDirPath()).filePath(installed)};
    const QString tree = buildTree();
    if (!tree.isEmpty())
        found << QDir(tree).filePath(inBuildTree);
    return found;
}

} // namespace ProgramFiles
