# Sourced by the benchmarks that run the save driver: sets $driver to the
# driver LW_SAVE_DRIVER names, or builds the release tree and takes its own.
driver="${LW_SAVE_DRIVER:-build/release/bench/bench-save-driver}"
if [ -z "${LW_SAVE_DRIVER:-}" ]; then
    . tools/setup.sh
    lw_setup
    lw_build build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if [ ! -x "$driver" ]; then
    echo "no save driver at $driver (is bench/ part of the build?)" >&2
    exit 1
fi
