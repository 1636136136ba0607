#!/usr/bin/env bash
# Saves logger.ini over and over with --apply while another program rewrites
# it (the racing writer, in place or by rename), then checks that none of
# the writer's increments was lost through a save and that no channel lost
# its name. Prints the saves made, their statuses and the verdict.
# Usage: bench/attack-racing.sh WRITER MODE [SAVES]
#   WRITER: the racing writer script; MODE: inplace or rename; SAVES: 150
#   LW_BINARY overrides the program (default build/release/src/logger-wizard).
set -euo pipefail
cd "$(dirname "$0")/.."
writer="$1"
mode="$2"
saves="${3:-150}"
binary="${LW_BINARY:-build/release/src/logger-wizard}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r examples/demo-prefix "$work/prefix"
export WINEPREFIX="$work/prefix"
ini="$work/prefix/drive_c/windows/logger.ini"
names_before="$(grep -c '^ChannelName=.' "$ini")"

python3 "$writer" "$ini" --mode "$mode" --seconds 45 >"$work/made" &
writer_pid=$!
declare -A statuses=()
for ((n = 1; n <= saves; n++)); do
    printf '{"Lines": [{"Line": "Line02", "LineName": "Attack %d"}]}\n' "$n" >"$work/plan.json"
    status=0
    "$binary" --apply "$work/plan.json" >/dev/null 2>>"$work/errors" || status=$?
    statuses[$status]=$((${statuses[$status]:-0} + 1))
    rm -f "$work"/prefix/drive_c/windows/logger.[0-9][0-9][0-9]
done
wait "$writer_pid"
made="$(cat "$work/made")"
counter="$(grep -a -o 'Counter=[0-9]*' "$ini" | cut -d= -f2)"
names_after="$(grep -c '^ChannelName=.' "$ini")"
for status in "${!statuses[@]}"; do
    echo "status $status: ${statuses[$status]} saves"
done
sort "$work/errors" | uniq -c | head -5
echo "writer ($mode): $made increments, file holds Counter=$counter"
echo "named channels: $names_before before, $names_after after"
if [ "$counter" = "$made" ] && [ "$names_after" = "$names_before" ]; then
    echo "nothing lost"
else
    echo "LOST"
    exit 1
fi
