// Saves a profile over and over until it is killed: each round opens a
// writer on the file, sets every key of [Round] and [System] Device to the
// round's number and flushes, then reports the number on its own line.
// Usage: profilewriterchild FILE FIRST-ROUND KEY-COUNT

#include "platform/apperror.h"
#include "platform/profile.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int RoundLimit = 20000; // ends an orphan that nobody kills

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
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
            std::printf("%d\n", round);
            std::fflush(stdout);
        }
    } catch (const EAppError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
