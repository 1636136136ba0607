#pragma once

#include <QString>

// The fixed path of logger.ini. No folder is looked up; the platform layer
// resolves it when the file is opened.
QString GetLoggerIniPath();
// Its name in what a save reports: "logger.ini".
QString LoggerIniName();

// The section of channel n (1-based): "Line" and n with at least two digits,
// "Line01" ... "Line99", "Line100" ...
QString LineSectionName(int channel);

// Size and caller-available free space of the volume holding a folder, in
// whole MiB, -1 when it cannot be measured.
qint32 GetDiskSizeMB(const QString &folder);
qint32 GetDiskFreeMB(const QString &folder);
