#!/usr/bin/env bash
# Times one site plan applied to a fleet of generated recorders (24 channels
# each, small files): through the Ansible module logger_settings with the
# collection's example playbook (ansible_connection=local, FORKS at once),
# next to the tool alone (`logger-wizard --apply PLAN --json`, one recorder
# after the other). Each is timed on a first run (every recorder changes)
# and a second (nothing to change). Prints the wall-clock seconds per
# recorder: the total divided by the number of recorders.
# Usage: bench/bench-fleet.sh [RECORDERS] [FORKS]   (defaults 200 and 5)
#   (LW_BINARY overrides the program to time)
set -euo pipefail
cd "$(dirname "$0")/.."
recorders="${1:-200}"
forks="${2:-5}"
binary="${LW_BINARY:-build/release/src/logger-wizard}"
if [ -z "${LW_BINARY:-}" ]; then
    . tools/setup.sh
    lw_setup ansible-core
    lw_build build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
command -v ansible-playbook >/dev/null || { echo "ansible-playbook is not installed"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 bench/genlogger.py "$work/template" 24 --filler-mb 0

python3 - "$(realpath "$binary")" "$work" "$recorders" "$forks" "$PWD" <<'PY'
import json, os, shutil, subprocess, sys, time

binary, work, count, forks, source = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
names = ["rec%03d" % n for n in range(count)]
lines = [{"Line": "Line%02d" % n, "LineName": "Desk %d" % n} for n in range(1, 7)]
plan = {"UseRelativeMinFreeSpace": True, "Lines": lines}
plan_file = os.path.join(work, "plan.json")
with open(plan_file, "w") as f:
    json.dump(plan, f)


def fresh(fleet):
    folder = os.path.join(work, fleet)
    shutil.rmtree(folder, ignore_errors=True)
    for name in names:
        shutil.copytree(os.path.join(work, "template"), os.path.join(folder, name), symlinks=True)
    return folder


def tool_alone(folder):
    start = time.perf_counter()
    for name in names:
        env = dict(os.environ, WINEPREFIX=os.path.join(folder, name))
        subprocess.run([binary, "--apply", plan_file, "--json"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) / count


collections = os.path.join(work, "collections")
os.makedirs(os.path.join(collections, "ansible_collections", "logger_wizard"))
os.symlink(os.path.join(source, "ansible"),
           os.path.join(collections, "ansible_collections", "logger_wizard", "recorder"))
env = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=collections, ANSIBLE_FORKS=forks,
           ANSIBLE_HOME=os.path.join(work, "home"), ANSIBLE_LOCAL_TEMP=os.path.join(work, "tmp"),
           ANSIBLE_REMOTE_TEMP=os.path.join(work, "remote"), ANSIBLE_RETRY_FILES_ENABLED="false")


def through_module(folder):
    inventory = {"recorders": {
        "hosts": {name: {"recorder_prefix": os.path.join(folder, name)} for name in names},
        "vars": {"ansible_connection": "local",
                 "ansible_python_interpreter": "{{ ansible_playbook_python }}",
                 "logger_wizard_binary": binary,
                 "recorder_relative_min_free_space": True,
                 "recorder_lines": lines}}}
    inventory_file = os.path.join(work, "inventory-%s.json" % os.path.basename(folder))
    with open(inventory_file, "w") as f:
        json.dump(inventory, f)
    start = time.perf_counter()
    subprocess.run(["ansible-playbook", "-i", inventory_file,
                    os.path.join(source, "ansible", "examples", "site.yml")],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) / count


tool = fresh("tool")
module = fresh("module")
rows = [("tool alone, first run", tool_alone(tool)),
        ("tool alone, second run", tool_alone(tool)),
        ("module (%s forks), first run" % forks, through_module(module)),
        ("module (%s forks), second run" % forks, through_module(module))]
print("%d recorders, one site plan" % count)
print("%-32s %14s" % ("run", "s per recorder"))
for label, seconds in rows:
    print("%-32s %14.3f" % (label, seconds))
PY
