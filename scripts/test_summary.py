#!/usr/bin/env python3
"""What a test stage of scripts/test.sh leaves to look at.

  test_summary.py stage LOG JUNIT   the test programs that passed only on their second run (with
                                    the cases that failed in the first) and the skipped tests
                                    with their reasons; LOG is ctest's output, JUNIT its report
  test_summary.py left MARK ROOT    the processes carrying LV_TEST_RUN=MARK in their environment
                                    that are no descendants of ROOT (a test started them and they
                                    outlived it): one line each, "pid command line"
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

RESULT = re.compile(r"^\s*(?:\d+/\d+ )?Test\s+#\d+: (\S+) \.+\s*(?:\*\*\*)?(.+?)\s+[\d.]+ sec\s*$")
STARTED = re.compile(r"^\s*Start\s+\d+: ")
FAILED_CASE = re.compile(r"^\[  FAILED  \] (?!\d+ tests?,)(\S+)")
RUN_CASE = re.compile(r"^\[ RUN      \] (\S+)")
SKIPPED_CASE = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)")


def second_runs(log_lines):
    """Test name -> the cases that failed in the runs before the one that passed."""
    failed_before = {}  # test -> failed cases of its earlier runs
    passed_late = {}
    block = None  # the failed cases of the test whose output follows
    for line in log_lines:
        m = RESULT.match(line)
        if m:
            name, status = m.group(1), m.group(2)
            block = None
            if status == "Passed":
                if name in failed_before:
                    passed_late[name] = failed_before[name]
            elif status not in ("Skipped", "Not Run") and not status.startswith("Not Run"):
                cases = failed_before.setdefault(name, [])
                block = (cases, status)
                cases.append("(" + status + ")")
            continue
        if STARTED.match(line):
            block = None
            continue
        if block is not None:
            c = FAILED_CASE.match(line)
            # The summary's own line ("1 test, listed below:") names no case.
            if c and c.group(1) not in block[0]:
                block[0].append(c.group(1))
    return passed_late


def skipped(junit_file):
    """(test, case, reason) of every skipped case and skipped test program."""
    found = []
    try:
        root = ET.parse(junit_file).getroot()
    except (OSError, ET.ParseError) as e:
        print(f"test summary: no report {junit_file}: {e}")
        return found
    for case in root.iter("testcase"):
        test = case.get("name", "?")
        s = case.find("skipped")
        if s is not None:
            found.append((test, "(whole program)", s.get("message", "")))
        out = case.findtext("system-out") or ""
        reason = None  # the lines after GoogleTest's "file:line: Skipped", up to the case's end
        for line in out.splitlines():
            if RUN_CASE.match(line):
                reason = None
                continue
            k = SKIPPED_CASE.match(line)
            if k:
                text = " ".join(x.strip() for x in (reason or []) if x.strip())
                found.append((test, k.group(1), text or "(no reason given)"))
                reason = None
                continue
            if line.rstrip().endswith(": Skipped"):
                reason = []
            elif reason is not None and len(reason) < 6:
                reason.append(line)
    return found


def stage(log_file, junit_file):
    with open(log_file, errors="replace") as f:
        late = second_runs(f.read().splitlines())
    if late:
        print(f"== {len(late)} test program(s) passed only on their second run:")
        for name, cases in sorted(late.items()):
            print(f"   {name}: first run {', '.join(cases)}")
    else:
        print("== no test needed a second run")
    skips = skipped(junit_file)
    if skips:
        print(f"== {len(skips)} skipped:")
        for test, case, reason in skips:
            print(f"   {test}: {case}: {reason}")
    else:
        print("== no test skipped")


def ancestors_include(pid, root):
    seen = set()
    while pid > 1 and pid not in seen:
        if pid == root:
            return True
        seen.add(pid)
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
        except OSError:
            return False
        # The name in parentheses may hold spaces and parentheses itself.
        pid = int(stat[stat.rindex(")") + 2:].split()[1])
    return pid == root


def left(mark, root):
    want = b"LV_TEST_RUN=" + mark.encode()
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == me:
            continue
        pid = int(entry)
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if want not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        if ancestors_include(pid, root):
            continue
        print(pid, command)


def main(argv):
    if len(argv) == 4 and argv[1] == "stage":
        stage(argv[2], argv[3])
        return 0
    if len(argv) == 4 and argv[1] == "left":
        left(argv[2], int(argv[3]))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
