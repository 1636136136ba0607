/*
 * Routes each pause through a replaceable hook or a real thread sleep, and sends trace lines to
 * the lcTrace category.
 */
#include "systemcalls.h"

#include <QThread>

namespace Platform {

Q_LOGGING_CATEGORY(lcTrace, "logger.trace", QtWarningMsg)

namespace {

TSleepHook &SleepHook()
{
    // Built on first use, so a hook set during static start-up finds it ready.
    static TSleepHook hook;
    return hook;
}

} // namespace

void Sleep(int milliseconds)
{
    const TSleepHook &hook = SleepHook();
    if (hook)
        hook(milliseconds);
    else if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void SetSleepHook(TSleepHook hook)
{
    SleepHook() = std::move(hook);
}

void OutputDebugString(const QString &text)
{
    qCDebug(lcTrace).noquote() << text;
}

} // namespace Platform
