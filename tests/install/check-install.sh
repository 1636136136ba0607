#!/usr/bin/env bash
# Usage: check-install.sh BUILD_DIR
# Installs the build into a temporary DESTDIR with prefix /usr and checks the
# desktop entry, the AppStream metadata, the icons and the manual page.
set -euo pipefail
build="$1"
for tool in desktop-file-validate appstreamcli man; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

[ -x "$usr/bin/logger-wizard" ] || fail "no executable bin/logger-wizard"
"$usr/bin/logger-wizard" --version | grep -qx 'logger-wizard [0-9.]*' ||
    fail "--version of the installed binary"

desktop=("$usr"/share/applications/*.desktop)
[ -f "${desktop[0]}" ] || fail "no desktop entry"
for entry in "${desktop[@]}"; do
    desktop-file-validate "$entry" || fail "desktop entry $entry"
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    [ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
    for size in 16 24 32 48 64 128 256; do
        [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] ||
            fail "no ${size}x${size} icon $icon"
    done
done

metainfo=("$usr"/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream metainfo"
for file in "${metainfo[@]}"; do
    appstreamcli validate --no-net "$file" || fail "metainfo $file"
    launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$file")"
    [ -f "$usr/share/applications/$launchable" ] || fail "metainfo launches missing $launchable"
done

page="$usr/share/man/man1/logger-wizard.1.gz"
if [ -f "$page" ]; then
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "manual page warnings: $warnings"
    text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)"
    for heading in OPTIONS SWITCHES "EXIT STATUS" FILES ENVIRONMENT EXAMPLES; do
        grep -qx "$heading" <<<"$text" || fail "manual page has no $heading section"
    done
else
    fail "no manual page"
fi

[ -f "$usr/share/doc/logger-wizard/copyright" ] || fail "no copyright file"
exit $status
