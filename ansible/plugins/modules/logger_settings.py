#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 The Logger Wizard developers

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: logger_settings
short_description: Set a call recorder's channels and storage settings
version_added: "1.8.0"
description:
  - Applies a plan to the recorder's configuration file C(logger.ini) through
    C(logger-wizard --apply - --json), with the same rules as the program's
    line settings window and wizard.
  - The plan is applied all or nothing. Every fault of the plan (a field the
    row rules would make something else, a value out of range, a row the
    recorder does not have) is found before anything is written; the task then
    fails with the tool's errors and C(logger.ini) stays untouched.
  - A plan that changes nothing writes nothing and makes no backup. Otherwise
    the tool backs up C(logger.ini) once (C(logger.000) to C(logger.999)
    beside it), merges with what other programs wrote meanwhile and replaces
    the file atomically.
  - Settings that are left out (or given as null) keep the recorder's values.
options:
  prefix:
    description:
      - The Wine-style prefix that holds the recorder's Windows drives; the
        recorder's C(C:\windows\logger.ini) is found in it.
    type: path
    default: ~/.wine
  lines:
    description:
      - The channels to set, as C(--apply) takes them. Each entry names its row
        by C(Line), such as C(Line05) in any letter case, and gives any of
        C(LineName), C(Type), C(Mode),
        C(Timeout), C(EnableCallAnalysis), C(PotsLine) and C(NotUsed), with the
        names and values that C(logger-wizard --show --json) prints.
      - The fields of a row are applied as edits in the grid, in the order
        C(Type), C(NotUsed), C(PotsLine), C(Mode), C(Timeout),
        C(EnableCallAnalysis), C(LineName); every field given must end as
        given.
    type: list
    elements: dict
  use_relative_min_free_space:
    description:
      - C(true) for the automatic minimum free space on the recording disk, as
        the wizard's answer Yes to its question sets it.
    type: bool
    aliases: [UseRelativeMinFreeSpace]
  min_disk_free_space:
    description:
      - The minimum free space on the recording disk, in megabytes (0 to
        2147483647). Only with the automatic mode off.
    type: int
    aliases: [MinDiskFreeSpace]
  isdn_pri:
    description:
      - On a T1 recorder only, C(1) for an ISDN PRI T1 (channel 24 carries the
        data channel), C(0) for a standard T1. Applied as the wizard's T1
        question sets it, before the rows; it sets every row's mode, time-out
        and caller-ID decoding.
    type: int
    choices: [0, 1]
    aliases: [IsdnPri]
  binary:
    description:
      - The C(logger-wizard) program to run, a name looked up on the C(PATH) or
        a path.
    type: str
    default: logger-wizard
attributes:
  check_mode:
    support: full
    description: Runs the tool with C(--dry-run), which reports exactly the keys a real run would change.
  diff_mode:
    support: full
    description: Shows every key changed, before and after, section by section.
notes:
  - The recorder needs C(logger-wizard) 1.8.0 or later installed.
  - A key that another program changed since the tool loaded the file and
    that the plan changes too is written and reported in C(conflicts).
requirements:
  - logger-wizard on the managed host
author:
  - The Logger Wizard developers
"""

EXAMPLES = r"""
- name: Name the front desk lines and decode caller ID on the first
  logger_wizard.recorder.logger_settings:
    lines:
      - Line: Line01
        LineName: Reception
        EnableCallAnalysis: true
      - Line: Line02
        LineName: Dispatch
        Mode: Disable

- name: Automatic minimum free space on a recorder in another prefix
  logger_wizard.recorder.logger_settings:
    prefix: /srv/recorder
    use_relative_min_free_space: true

- name: A fixed minimum of 20 GB
  logger_wizard.recorder.logger_settings:
    use_relative_min_free_space: false
    min_disk_free_space: 20480

- name: An ISDN PRI T1, with the tool from a folder of its own
  logger_wizard.recorder.logger_settings:
    isdn_pri: 1
    binary: /opt/logger-wizard/bin/logger-wizard
  register: t1

- name: List what changed
  ansible.builtin.debug:
    msg: "[{{ item.section }}] {{ item.key }}: {{ item.old }} -> {{ item.new }}"
  loop: "{{ t1.changes }}"
"""

RETURN = r"""
changes:
  description:
    - Every key the run changed in C(logger.ini) (in check mode, would change),
      in the order written. Besides the plan's own, these are the keys every
      save writes, a T1's keys and sections, modes in the program's letter case
      and names cut to their width.
  returned: always
  type: list
  elements: dict
  contains:
    section:
      description: The section, such as C(Line05) or C(System).
      type: str
    key:
      description: The key, such as C(ChannelName).
      type: str
    old:
      description: The value before; null for a key that was not there.
      type: str
    new:
      description: The value written.
      type: str
  sample:
    - {section: Line01, key: ChannelName, old: Front Desk, new: Reception}
    - {section: System, key: PurgeMode, old: null, new: Simple}
backup:
  description: The file name of the backup made beside C(logger.ini) before the write; null when none was made.
  returned: always
  type: str
  sample: logger.003
backup_error:
  description: Why no backup could be made when one was due; null otherwise.
  returned: always
  type: str
  sample: null
conflicts:
  description: Keys that another program had changed since the load and that this run wrote over.
  returned: always
  type: list
  elements: dict
  contains:
    section:
      description: The section.
      type: str
    key:
      description: The key.
      type: str
    theirs:
      description: The other program's value; null when it had removed the key.
      type: str
    ours:
      description: The value written over it.
      type: str
  sample: []
saved:
  description: The tool saved C(logger.ini) completely (false in check mode and when nothing changed).
  returned: always
  type: bool
  sample: true
not_written:
  description: After a save that failed, the keys it could not write.
  returned: failure
  type: list
  elements: dict
  sample: []
errors:
  description: The tool's errors, one per fault.
  returned: failure
  type: list
  elements: str
  sample: ["standard input: Lines[1].Mode: \"Fax\" is not a mode of this logger (PQ5): VOX, Disable, LoopStart, Complex"]
rc:
  description: The tool's exit status.
  returned: always
  type: int
  sample: 0
"""

import json
import os

from ansible.module_utils.basic import AnsibleModule

# The plan's top-level names, as --show --json prints them.
SETTINGS = (
    ("use_relative_min_free_space", "UseRelativeMinFreeSpace"),
    ("min_disk_free_space", "MinDiskFreeSpace"),
    ("isdn_pri", "IsdnPri"),
)


def build_plan(params):
    plan = {}
    for option, name in SETTINGS:
        if params[option] is not None:
            plan[name] = params[option]
    if params["lines"] is not None:
        plan["Lines"] = params["lines"]
    return plan


def as_ini(changes, side):
    """The changed keys as INI text, each section once, in the order met."""
    sections = []
    keys = {}
    for change in changes:
        value = change[side]
        if value is None:
            continue
        if change["section"] not in keys:
            sections.append(change["section"])
            keys[change["section"]] = []
        keys[change["section"]].append("%s=%s" % (change["key"], value))
    return "".join("[%s]\n%s\n" % (section, "\n".join(keys[section])) for section in sections)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            prefix=dict(type="path", default="~/.wine"),
            # The rows' fields are the tool's to check, with its messages.
            lines=dict(type="list", elements="dict"),
            use_relative_min_free_space=dict(type="bool", aliases=["UseRelativeMinFreeSpace"]),
            min_disk_free_space=dict(type="int", aliases=["MinDiskFreeSpace"]),
            isdn_pri=dict(type="int", choices=[0, 1], aliases=["IsdnPri"]),
            binary=dict(type="str", default="logger-wizard"),
        ),
        supports_check_mode=True,
    )
    params = module.params
    binary = params["binary"]
    if os.sep not in binary:
        binary = module.get_bin_path(binary, required=True)

    command = [binary, "--apply", "-", "--json"]
    if module.check_mode:
        command.append("--dry-run")
    # The option's type expands "~" and variables already.
    prefix = params["prefix"]
    rc, out, err = module.run_command(
        command,
        data=json.dumps(build_plan(params)),
        environ_update={"WINEPREFIX": prefix},
    )
    try:
        report = json.loads(out)
    except ValueError:
        module.fail_json(
            msg=err.strip() or "logger-wizard gave no report (exit status %d)" % rc,
            rc=rc, stdout=out, stderr=err)

    result = dict(
        changed=bool(report.get("changed")),
        changes=report.get("changes", []),
        backup=report.get("backup"),
        backup_error=report.get("backup_error"),
        conflicts=report.get("conflicts", []),
        saved=bool(report.get("saved")),
        rc=rc,
    )
    if module._diff:
        result["diff"] = dict(
            before_header="%s: logger.ini" % prefix,
            after_header="%s: logger.ini" % prefix,
            before=as_ini(result["changes"], "old"),
            after=as_ini(result["changes"], "new"),
        )
    if rc != 0:
        errors = report.get("errors") or [err.strip()]
        result.update(errors=errors, not_written=report.get("not_written", []), stderr=err)
        module.fail_json(msg="; ".join(errors), **result)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
