#include "settings/hourglass.h"

#include <utility>

namespace {

// One count for every guard of the process, so nested busy sections keep the
// busy cursor until the outermost one ends.
int nestingCount = 0;
THourglass::TCursorHook cursorHook;

void ShowBusy(bool busy)
{
    if (cursorHook)
        cursorHook(busy);
}

} // namespace

THourglass::THourglass()
{
    ++nestingCount;
    ShowBusy(true);
}

THourglass::~THourglass()
{
    if (nestingCount > 0)
        --nestingCount;
    if (nestingCount == 0)
        ShowBusy(false);
}

int THourglass::NestingCount()
{
    return nestingCount;
}

void THourglass::SetCursorHook(TCursorHook hook)
{
    cursorHook = std::move(hook);
}
