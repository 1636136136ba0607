#pragma once

#include <QString>

// The numbered backups of logger.ini, beside it: logger.000 to logger.999.
inline constexpr int BackupSlots = 1000;

// The backup name for a slot: the path with its extension replaced by a dot
// and the slot's three digits.
QString BackupName(const QString &iniFileName, int slot);

// Copies the file to the lowest free slot. A slot that anything occupies, a
// dangling link included, is taken. Returns the name of the copy made,
// empty when none was made; `error`, when given, then receives why.
QString BackupIniFile(const QString &iniFileName, QString *error = nullptr);
