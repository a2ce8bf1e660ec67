#!/usr/bin/env python3
"""Whole-process timing for compare_speed.sh: runs a command several times, each run spawned as
its own process, and prints the least CPU time (user and system) and wall time in milliseconds:
cpu_time.py runs command [argument...]

A shell loop forks a copy of the shell for every run, and the copy's page faults are charged to
the process measured: about 15 ms a run on the machine measured, more than a small font's whole
comparison. posix_spawn starts the program without that copy, so only its own work is counted.
(The peak memory is not taken from here: until its exec the spawned process shares Python's.)
"""
import os
import sys
import time


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    runs = int(sys.argv[1])
    command = sys.argv[2:]
    quiet = os.open(os.devnull, os.O_WRONLY)
    # Output goes nowhere, as in the shell loop it replaces.
    actions = [(os.POSIX_SPAWN_DUP2, quiet, 1), (os.POSIX_SPAWN_DUP2, quiet, 2)]
    best_cpu = best_wall = None
    for _ in range(runs):
        start = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
        _, _, usage = os.wait4(pid, 0)
        wall = (time.perf_counter() - start) * 1000.0
        cpu = (usage.ru_utime + usage.ru_stime) * 1000.0
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
        best_wall = wall if best_wall is None else min(best_wall, wall)
    print(f"{best_cpu:.1f} {best_wall:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
