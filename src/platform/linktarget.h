#pragma once

#include <QString>

namespace Platform {

// The path a chain of symbolic links ends at (relative links taken from the
// folder of the link); the path itself when it is no link. The end need not
// exist. Empty when the chain loops or cannot be read.
QString FinalLinkTarget(const QString &nativePath);

} // namespace Platform
