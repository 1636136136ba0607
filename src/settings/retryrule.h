#pragma once

// How a save retries a refused write and a load reads again a file that
// another program is writing: at most this many attempts, this far apart.
inline constexpr int MaxAttempts = 150;
inline constexpr int RetryPauseMs = 250;
