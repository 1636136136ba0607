#pragma once

#include <functional>

// Scope guard that shows the busy cursor while at least one guard is alive.
// All guards share one process-wide nesting count.
class THourglass
{
public:
    THourglass();
    ~THourglass();
    THourglass(const THourglass &) = delete;
    THourglass &operator=(const THourglass &) = delete;

    static int NestingCount();
    // The GUI sets a hook that shows (true) or restores (false) the cursor;
    // without a GUI it is a no-op.
    using TCursorHook = std::function<void(bool busy)>;
    static void SetCursorHook(TCursorHook hook);
};
