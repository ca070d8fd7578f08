#!/usr/bin/env python3
"""Runs labelled commands interleaved (A B C, A B C, ...) and prints, for
each, the median of its runs: the conversion's own seconds (the "seconds="
that quorvane-bench prints; the whole run for other commands), the process's
wall and CPU time, minor page faults and peak resident memory.

    bench/interleave.py [--rounds N] [--scratch DIR] LABEL=COMMAND ...

Each COMMAND runs in a shell. Before every run the scratch folder (default
/tmp/quorvane-interleave) is emptied, untimed, so commands can write their
outputs there without tripping over the last run's. One untimed warm-up run
of each command comes first, so that every timed run finds the files in the
page cache. Interleaving puts the machine's slow moments on every command
alike; the last column compares each to the first."""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

COLUMNS = ("own s", "wall s", "cpu s", "user s", "sys s", "minflt", "maxrss MB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--scratch", default="/tmp/quorvane-interleave")
    parser.add_argument("jobs", nargs="+", metavar="LABEL=COMMAND")
    options = parser.parse_args()
    jobs = [job.split("=", 1) for job in options.jobs]
    if any(len(job) != 2 for job in jobs):
        sys.exit("each job is LABEL=COMMAND")

    results = {label: [] for label, _ in jobs}
    for label, command in jobs:
        measure(command, options.scratch)
    for _ in range(options.rounds):
        for label, command in jobs:
            results[label].append(measure(command, options.scratch))

    print(f"{'label':24}" + "".join(f"{name:>10}" for name in COLUMNS) + f"{'own/first':>10}")
    first = None
    for label, _ in jobs:
        medians = [statistics.median(column) for column in zip(*results[label])]
        first = first or medians
        print(f"{label:24}" + "".join(f"{value:10.3f}" for value in medians[:5])
            + f"{medians[5]:10.0f}{medians[6]:10.1f}{medians[0] / first[0]:10.3f}")


def measure(command, scratch):
    """One run: own seconds, wall, CPU, user, system, minor faults, peak MB."""
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    with open(os.path.join(scratch, ".stderr"), "w+b") as errors:
        start = time.monotonic()
        # Errors go to a file, so that a chatty command never fills a pipe
        # nobody reads; wait4 rather than wait(): it gives the child's usage.
        child = subprocess.Popen(command, shell=True, stdout=subprocess.PIPE, stderr=errors)
        out = child.stdout.read()
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        child.stdout.close()
        child.returncode = status
        if status != 0:
            errors.seek(0)
            sys.exit(f"failed ({status}): {command}\n{errors.read().decode(errors='replace')}")
    own = re.findall(r"(?:^|\s)seconds=([0-9.]+)", out.decode(errors="replace"))
    cpu = usage.ru_utime + usage.ru_stime
    return (float(own[-1]) if own else wall, wall, cpu, usage.ru_utime, usage.ru_stime,
        usage.ru_minflt, usage.ru_maxrss / 1024)


if __name__ == "__main__":
    main()
