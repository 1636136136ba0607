// Works on a profile over and over until it is killed, reporting the round
// number on its own line after each round.
// Usage: profilewriterchild FILE FIRST-ROUND KEY-COUNT
//   each round opens a writer on the file, sets every key of [Round] and
//   [System] Device to the round's number and flushes
// Usage: profilewriterchild FILE backup
//   each round makes the save's numbered backup of the file

#include "platform/apperror.h"
#include "platform/profilewriter.h"
#include "settings/backup.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int RoundLimit = 20000; // ends an orphan that nobody kills

void Report(int round)
{
    std::printf("%d\n", round);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc == 3 && std::strcmp(argv[2], "backup") == 0) {
        for (int round = 1; round <= RoundLimit; ++round) {
            BackupIniFile(path);
            Report(round);
        }
        return 0;
    }
    if (argc != 4)
        return 2;
    const int first = std::atoi(argv[2]);
    const int keyCount = std::atoi(argv[3]);
    try {
        for (int round = first; round < first + RoundLimit; ++round) {
            const QString value = QString::number(round);
            const auto writer = Platform::OpenProfileWriter(path);
            writer->WriteString(QStringLiteral("System"), QStringLiteral("Device"), value);
            for (int key = 0; key < keyCount; ++key)
                writer->WriteString(QStringLiteral("Round"), QStringLiteral("K%1").arg(key), value);
            writer->Flush();
            Report(round);
        }
    } catch (const EAppError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
