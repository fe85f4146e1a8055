// Where the program's other parts are found: always relative to the
// running executable, so an installed copy can be moved and never reaches
// into the tree it was built in.
#pragma once

#include <QString>

namespace ProgramFiles {

// The build tree the executable runs from: its own folder (the program)
// or the one above it (tests and tools), recognised by CMake's cache file.
// Empty for an installed program.
QString buildTree();

// The candidates for a part: first where the installed layout puts it
// (installed, relative to the executable's folder), then, in a build-tree
// run, where the build puts it (inBuildTree, relative to the build tree).
QStringList candidates(const QString &installed, const QString &inBuildTree);

} // namespace ProgramFiles
