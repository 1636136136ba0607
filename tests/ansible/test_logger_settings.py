#!/usr/bin/env python3
"""The logger_settings module through the real ansible-playbook and the
collection's example playbook, on three local recorders of different models
(ansible_connection=local): check mode reports the changes and writes
nothing, the first run changes each recorder as check mode said, the second
changes nothing and makes no backup, and a conflicting plan fails on every
recorder and writes nothing.

Usage: test_logger_settings.py LOGGER_WIZARD SOURCE_DIR FIXTURE_DIR
Exits 77 (skipped) when ansible-playbook is not installed.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Host, fixture and model: a Complex-capable logger, one without, a T1.
RECORDERS = {"pq12": "pq12.ini", "rku9a": "rku9a.ini", "t1": "t1.ini"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def make_prefix(path, fixture):
    windows = os.path.join(path, "drive_c", "windows")
    os.makedirs(windows)
    os.makedirs(os.path.join(path, "dosdevices"))
    os.symlink("../drive_c", os.path.join(path, "dosdevices", "c:"))
    shutil.copyfile(fixture, os.path.join(windows, "logger.ini"))
    return windows


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    binary, source, fixtures = (os.path.abspath(argument) for argument in sys.argv[1:4])
    if shutil.which("ansible-playbook") is None:
        print("ansible-playbook is not installed: skipped")
        return 77
    work = tempfile.mkdtemp(prefix="lw-ansible-")
    try:
        return run(binary, source, fixtures, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(binary, source, fixtures, work):
    # The collection as it stands in the source tree.
    collections = os.path.join(work, "collections")
    namespace = os.path.join(collections, "ansible_collections", "logger_wizard")
    os.makedirs(namespace)
    os.symlink(os.path.join(source, "ansible"), os.path.join(namespace, "recorder"))

    folders = {}
    hosts = {}
    for host, fixture in RECORDERS.items():
        prefix = os.path.join(work, host)
        folders[host] = make_prefix(prefix, os.path.join(fixtures, fixture))
        hosts[host] = {"recorder_prefix": prefix}
    hosts["t1"]["recorder_isdn_pri"] = 1
    inventory = {
        "recorders": {
            "hosts": hosts,
            "vars": {
                "ansible_connection": "local",
                "ansible_python_interpreter": "{{ ansible_playbook_python }}",
                "logger_wizard_binary": binary,
                "recorder_relative_min_free_space": True,
                "recorder_lines": [
                    {"Line": "Line01", "LineName": "Reception"},
                    {"Line": "Line02", "LineName": "Dispatch"},
                ],
            },
        }
    }
    inventory_file = os.path.join(work, "inventory.json")
    with open(inventory_file, "w") as f:
        json.dump(inventory, f)

    environment = dict(
        os.environ,
        ANSIBLE_COLLECTIONS_PATH=collections,
        ANSIBLE_STDOUT_CALLBACK="json",
        ANSIBLE_HOME=os.path.join(work, "home"),
        ANSIBLE_LOCAL_TEMP=os.path.join(work, "tmp"),
        ANSIBLE_REMOTE_TEMP=os.path.join(work, "remote"),
        ANSIBLE_RETRY_FILES_ENABLED="false",
        ANSIBLE_NOCOLOR="1",
        ANSIBLE_FORKS="3",
    )
    playbook = os.path.join(source, "ansible", "examples", "site.yml")

    def playbook_run(*options):
        done = subprocess.run(
            ["ansible-playbook", "-i", inventory_file, playbook, *options],
            env=environment, capture_output=True, text=True, check=False)
        try:
            output = json.loads(done.stdout)
        except ValueError:
            print(done.stdout, done.stderr)
            raise
        results = output["plays"][0]["tasks"][0]["hosts"]
        return done.returncode, output["stats"], results

    originals = {host: read(os.path.join(folders[host], "logger.ini")) for host in RECORDERS}

    def files():
        return {host: read(os.path.join(folders[host], "logger.ini")) for host in RECORDERS}

    def backups(host):
        return sorted(name for name in os.listdir(folders[host]) if name != "logger.ini")

    # Check mode, with the diff: changes reported, nothing written.
    rc, stats, preview = playbook_run("--check", "--diff")
    check(rc == 0, "check mode: exit status %d" % rc)
    for host in RECORDERS:
        check(stats[host]["changed"] == 1 and stats[host]["failures"] == 0,
              "check mode: %s %s" % (host, stats[host]))
        check("ChannelName=Reception" in preview[host].get("diff", {}).get("after", ""),
              "check mode: %s %s" % (host, preview[host]))
        check(backups(host) == [], "check mode: %s backups %s" % (host, backups(host)))
    check(files() == originals, "check mode wrote a file")
    t1_keys = {(c["section"], c["key"]) for c in preview["t1"]["changes"]}
    check(("RKUT1", "T1Type") in t1_keys and ("Line24", "Mode") in t1_keys,
          "check mode: the T1's keys missing: %s" % sorted(t1_keys))

    # The first run: each recorder changed as check mode said, one backup.
    rc, stats, applied = playbook_run()
    check(rc == 0, "first run: exit status %d" % rc)
    for host in RECORDERS:
        check(stats[host]["changed"] == 1, "first run: %s %s" % (host, stats[host]))
        check(applied[host]["changes"] == preview[host]["changes"],
              "first run: %s changes differ from check mode" % host)
        check(applied[host]["backup"] == "logger.000" and applied[host]["saved"],
              "first run: %s %s" % (host, applied[host]))
        check(backups(host) == ["logger.000"], "first run: %s backups %s" % (host, backups(host)))
        check(read(os.path.join(folders[host], "logger.000")) == originals[host],
              "first run: %s backup differs from the original" % host)
    saved = files()
    for host in RECORDERS:
        check(saved[host] != originals[host], "first run: %s unchanged" % host)
        check(b"ChannelName=Reception" in saved[host], "first run: %s lacks the name" % host)
    check(b"T1Type=ISDNPRI" in saved["t1"], "first run: the T1 is not ISDN PRI")

    # The second run: nothing to change, no backup.
    rc, stats, again = playbook_run()
    check(rc == 0, "second run: exit status %d" % rc)
    for host in RECORDERS:
        check(stats[host]["changed"] == 0 and again[host]["changes"] == [],
              "second run: %s %s" % (host, again[host]))
        check(again[host]["backup"] is None, "second run: %s made a backup" % host)
        check(backups(host) == ["logger.000"], "second run: %s backups %s" % (host, backups(host)))
    check(files() == saved, "second run wrote a file")

    # A conflicting plan: a fixed minimum with the automatic mode on fails
    # on every recorder, and nothing is written.
    rc, stats, refused = playbook_run("-e", json.dumps({"recorder_min_disk_free_space": 100}))
    check(rc != 0, "conflicting plan: exit status 0")
    for host in RECORDERS:
        check(stats[host]["failures"] == 1, "conflicting plan: %s %s" % (host, stats[host]))
        check("MinDiskFreeSpace" in refused[host].get("msg", ""),
              "conflicting plan: %s says %r" % (host, refused[host].get("msg")))
        check(backups(host) == ["logger.000"],
              "conflicting plan: %s backups %s" % (host, backups(host)))
    check(files() == saved, "conflicting plan wrote a file")

    for failure in failures:
        print("FAIL:", failure)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
