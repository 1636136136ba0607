# Sourced by run.sh and test.sh: installs what a fresh Debian machine lacks,
# then configures and builds one CMake build folder.
# Usage: lw_setup [extra packages...]; lw_build DIR [cmake options...]

lw_setup() {
    local needed=(cmake g++ ninja-build qt6-base-dev libgl-dev libedit-dev fonts-liberation fonts-wine "$@")
    local missing=()
    for pkg in "${needed[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        # Another install may be running: wait for the package manager's lock.
        local wait=(-o DPkg::Lock::Timeout=600)
        $sudo apt-get "${wait[@]}" update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait[@]}" install -y -qq "${missing[@]}"
    fi
}

lw_build() {
    local dir="$1"
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja "$@"
    fi
    cmake --build "$dir"
}
