#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

// Pause and debug trace: the stand-ins for the platform's sleep and debug
// output calls.
namespace Platform {

Q_DECLARE_LOGGING_CATEGORY(lcTrace) // "logger.trace", silent unless enabled

// Pauses the calling thread; goes through a replaceable hook so that the GUI
// can keep painting and tests can record the pause instead of waiting.
void Sleep(int milliseconds);
using TSleepHook = std::function<void(int milliseconds)>;
void SetSleepHook(TSleepHook hook); // an empty function restores the real pause

// One line of debug trace text.
void OutputDebugString(const QString &text);

} // namespace Platform
