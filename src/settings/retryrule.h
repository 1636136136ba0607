#pragma once

#include <QString>

#include <functional>

// How a save retries a refused write and a load reads again a file that
// another program is writing: at most this many attempts, this far apart.
inline constexpr int MaxAttempts = 150;
inline constexpr int RetryPauseMs = 250;

// A save about to pause before its next attempt at a unit, or a load before
// it reads logger.ini again.
struct TRetryWait
{
    QString Unit;    // "System", "LineNN" or "logger.ini", as in a save's FailedUnits
    int Attempt = 0; // the attempt that failed, from 1
    int MaxAttempts = 0;
    QString Reason;       // the refusal's message
    int PauseMs = 0;      // the pause before each further attempt
    bool Reading = false; // a load waiting for a steady read, not a save

    // How long the remaining attempts may still wait, in whole seconds.
    int SecondsLeft() const { return ((MaxAttempts - Attempt) * PauseMs + 500) / 1000; }
};

// Told of a load that waits for a steady read of logger.ini: Wait before
// each of its pauses, End once that load is over. Process-wide, since the
// first load runs in the settings' constructor; each front-end sets it once.
struct TLoadWaitObserver
{
    std::function<void(const TRetryWait &)> Wait;
    std::function<void()> End;
};
void SetLoadWaitObserver(TLoadWaitObserver observer);
const TLoadWaitObserver &LoadWaitObserver();

// The retry state of one save. A unit is attempted until its writes all land,
// with a pause before every attempt but the first. Once any unit has used all
// its attempts the file is taken to be unwritable for this save: every later
// unit gets a single attempt, so a refusing file costs one unit's wait, not
// one per row. A file that cannot be used at all is not retried: its error
// (EFileUnusable) goes to the caller. A unit holding text that can never be
// written is given up at once.
class TRetryRun
{
public:
    // reason receives the message of every refusal, so the last one stays.
    TRetryRun(QString &reason, const std::function<void(const TRetryWait &)> &observer,
              int maxAttempts);

    // Runs the unit's writes (from its first write on every attempt); false
    // when the unit was given up. Only the application's error is retried;
    // a line unit traces each failed attempt as "Retry".
    bool Run(const QString &unit, const std::function<void()> &writes, bool traceRetry);

private:
    QString &m_reason;
    const std::function<void(const TRetryWait &)> &m_observer;
    int m_maxAttempts;
    bool m_exhausted = false;
};
