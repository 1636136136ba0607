#!/usr/bin/env python3
"""Generates a Wine-style prefix holding a logger.ini for benchmarks.

Usage: genlogger.py PREFIX CHANNELS [DEVICES] [--filler-mb MB]

  PREFIX      folder to create (or refresh): PREFIX/dosdevices/c: links to
              ../drive_c, the file is PREFIX/drive_c/windows/logger.ini and the
              recording folder PREFIX/drive_c/Logger Audio exists.
  CHANNELS    number of [LineNN] sections to write.
  DEVICES     [System] DeviceCount (default: CHANNELS / 24, at least 1). The
              device type is RKU9A, 24 channels per device.
  --filler-mb size of the sections the program does not own, in MB (default 3),
              written after the channel sections (which hold a few keys the
              program does not own as well).

The file uses CRLF line endings and is the same for the same arguments.
"""
import argparse
import os
import random


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("prefix")
    parser.add_argument("channels", type=int)
    parser.add_argument("devices", type=int, nargs="?")
    parser.add_argument("--filler-mb", type=float, default=3.0)
    args = parser.parse_args()
    devices = args.devices if args.devices is not None else max(1, args.channels // 24)

    drive_c = os.path.join(args.prefix, "drive_c")
    os.makedirs(os.path.join(drive_c, "windows"), exist_ok=True)
    os.makedirs(os.path.join(drive_c, "Logger Audio"), exist_ok=True)
    os.makedirs(os.path.join(args.prefix, "dosdevices"), exist_ok=True)
    link = os.path.join(args.prefix, "dosdevices", "c:")
    if not os.path.islink(link):
        os.symlink("../drive_c", link)

    rnd = random.Random(args.channels * 1009 + devices)
    lines = [
        "; generated benchmark configuration",
        "[System]",
        "Device=RKU9A",
        "DeviceCount=%d" % devices,
        "DeviceTypeCount=1",
        "AppVersion=5.4.2",
        "MinDiskFreeSpace=5000",
        "UseRelativeMinFreeSpace=No",
        "NumberFieldOnIn=Default",
        "PurgeMode=Simple",
        "",
        "[storage paths]",
        "LocalPath=C:\\Logger Audio",
        "",
    ]
    for n in range(1, args.channels + 1):
        lines += [
            "[Line%02d]" % n,
            "ChannelName=Channel %d" % n if n % 3 else "ChannelName=",
            "Mode=%s" % rnd.choice(["VOX", "vox", "Disable", "Complex", "LoopStart"]),
            "VoxTimeout=%d" % rnd.choice([4, 10, 20]),
            "MaxMegabytes=%d" % rnd.randint(50, 500),
            "VoxTriggerLevel=%d" % rnd.randint(-40, -10),
            "CallAnalysis=%s" % rnd.choice(["Yes", "No"]),
            "InputGain=%d" % rnd.randint(-6, 6),
            "AGC=Yes",
            "ExtensionNumber=%d" % (1000 + n),
            "",
        ]

    # The sections the program does not own, spread over several sections so
    # that a reader cannot skip them cheaply.
    target = int(args.filler_mb * 1024 * 1024)
    size = 0
    section = 0
    while size < target:
        section += 1
        block = ["[Recorder Options %d]" % section, "; options of the recording service"]
        for k in range(200):
            block.append("Option%03d=%08x value %d" % (k, rnd.getrandbits(32), rnd.randint(0, 99999)))
        block.append("")
        lines += block
        size += sum(len(s) + 2 for s in block)

    path = os.path.join(drive_c, "windows", "logger.ini")
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
