/*
 * Keeps the process-wide load wait observer in a static made on first use, and runs one save
 * unit's writes under the retry rule. A TRetryRun's m_exhausted outlives each Run, so once one
 * unit uses every attempt, each later unit gets one; reason and observer are held by reference.
 */
#include "settings/retryrule.h"

#include "platform/apperror.h"
#include "platform/fileops.h"
#include "platform/profile.h"
#include "platform/systemcalls.h"

#include <utility>

namespace {

TLoadWaitObserver &Observer()
{
    static TLoadWaitObserver observer;
    return observer;
}

} // namespace

void SetLoadWaitObserver(TLoadWaitObserver observer)
{
    Observer() = std::move(observer);
}

const TLoadWaitObserver &LoadWaitObserver()
{
    return Observer();
}

TRetryRun::TRetryRun(QString &reason, const std::function<void(const TRetryWait &)> &observer,
                     int maxAttempts)
    : m_reason(reason), m_observer(observer), m_maxAttempts(maxAttempts)
{
}

bool TRetryRun::Run(const QString &unit, const std::function<void()> &writes, bool traceRetry)
{
    const int attempts = m_exhausted ? 1 : m_maxAttempts;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // The observer hears of the attempt that failed: before attempt 2 of 150 it gets Attempt
        // 1.
        if (attempt > 1) {
            if (m_observer)
                m_observer(TRetryWait{unit, attempt - 1, m_maxAttempts, m_reason, RetryPauseMs});
            Platform::Sleep(RetryPauseMs);
        }
        try {
            writes();
            return true;
        } catch (const Platform::EFileUnusable &) {
            throw;
        } catch (const Platform::ETextRefused &error) {
            m_reason = error.Message();
            return false; // no attempt can write it; the file is not to blame
        } catch (const EAppError &error) {
            m_reason = error.Message();
            if (traceRetry)
                Platform::OutputDebugString(QStringLiteral("Retry"));
        }
    }
    m_exhausted = true;
    return false;
}
