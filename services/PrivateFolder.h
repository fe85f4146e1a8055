// A folder only its user may open: the learner's pages, cookies, cache and
// the one-copy lock live in such folders. Header-only, as both the program
// and the browser module (which links none of the program) make them.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// Makes path (and its parents) if needed, closes it to other users and
// returns it.
inline QString MakePrivateFolder(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
