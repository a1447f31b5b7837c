"""Prints the benchmarks' table: each measure, its figure, its baseline and its goal.

Reads the JSON that tembrel_bench writes with --benchmark_out. Every figure
is set against a baseline taken in the same run (a ratio, or a count beside
the count the design itself asks for), so it can be compared from run to run
on a busy machine; bare times are shown for scale.
"""
import json
import sys


def fmt(value, pattern):
    return "-" if value is None else format(value, pattern)


def at_most(value, goal):
    return None if value is None else value <= goal


def rows(bench):
    """(measure, figure, baseline, goal, met) for each benchmark that was run."""
    def c(name, key):
        return bench.get(name, {}).get(key)

    out = []
    if "BM_StartToFirstByte" in bench:
        b = "BM_StartToFirstByte"
        r = c(b, "vs_baseline")
        out.append(("Exec to the first byte on an fd: line",
                    f"{fmt(c(b, 'first_byte_ms'), '.2f')} ms = {fmt(r, '.2f')}x"
                    f" (max {fmt(c(b, 'first_byte_max_ms'), '.1f')} ms;"
                    f" CPU {fmt(c(b, 'cpu_to_first_byte_ms'), '.2f')} ms)",
                    f"C program writing one byte: {fmt(c(b, 'baseline_ms'), '.2f')} ms",
                    "<= 4x", at_most(r, 4)))
    if "BM_WholeRunCpu" in bench:
        b = "BM_WholeRunCpu"
        v = c(b, "cpu_ms")
        out.append(("CPU of a whole run, 40-entry board, Enter at each prompt",
                    f"{fmt(v, '.1f')} ms (max {fmt(c(b, 'cpu_max_ms'), '.1f')} ms)",
                    f"the one-byte program: {fmt(c(b, 'baseline_cpu_ms'), '.2f')} ms;"
                    f" the design's {fmt(c(b, 'steps'), '.0f')} steps of 10 ms at"
                    f" {fmt(c(b, 'step_cpu_us'), '.0f')} us a bare sleep:"
                    f" {fmt(c(b, 'design_floor_ms'), '.1f')} ms",
                    "<= 15 ms", at_most(v, 15)))
    if "BM_ListingOverLine" in bench:
        b = "BM_ListingOverLine"
        v = c(b, "cpu_per_entry_ms")
        steps = c(b, "steps_per_entry")
        step_us = c(b, "step_cpu_us")
        design = None if steps is None or step_us is None else steps * step_us / 1000
        out.append(("CPU per shown entry, 200 new entries with ANSI",
                    f"{fmt(v, '.3f')} ms",
                    f"the design's {fmt(steps, '.1f')} wake-ups per entry"
                    f" at {fmt(step_us, '.0f')} us a bare 10 ms sleep:"
                    f" {fmt(design, '.3f')} ms",
                    "<= 0.25 ms", at_most(v, 0.25)))
    if "BM_SyscallsPerByte" in bench:
        b = "BM_SyscallsPerByte"
        v = c(b, "calls_per_byte")
        out.append(("System calls per byte sent, the sample board's call",
                    f"{fmt(v, '.2f')} (send {fmt(c(b, 'send_per_byte'), '.2f')},"
                    f" poll {fmt(c(b, 'poll_per_byte'), '.2f')},"
                    f" sigpending {fmt(c(b, 'sigpending_per_byte'), '.2f')},"
                    f" write {fmt(c(b, 'write_per_byte'), '.2f')},"
                    f" sleep {fmt(c(b, 'sleep_per_byte'), '.3f')};"
                    f" {fmt(c(b, 'line_bytes'), '.0f')} bytes;"
                    f" same bytes: {'yes' if c(b, 'same_bytes') == 1 else 'NO'})",
                    f"one send, one poll, one sleep per 10 ms step"
                    f" ({fmt(c(b, 'steps'), '.0f')} steps): {fmt(c(b, 'baseline_per_byte'), '.3f')}",
                    "<= 0.25", at_most(v, 0.25)))
    for doors in (100, 300):
        b = f"BM_DoorsAtOnce/{doors}"
        if b in bench:
            v = c(b, "cpu_per_door_ms")
            out.append((f"CPU per door, {doors} doors at once",
                        f"{fmt(v, '.1f')} ms (wall {fmt(c(b, 'wall_ms'), '.0f')} ms,"
                        f" {fmt(c(b, 'line_bytes_per_door'), '.0f')} line bytes per door)",
                        f"{doors} x cat of the same bytes:"
                        f" {fmt(c(b, 'cat_cpu_per_process_ms'), '.2f')} ms each;"
                        f" the design's {fmt(c(b, 'steps'), '.0f')} steps at"
                        f" {fmt(c(b, 'step_cpu_us'), '.0f')} us a bare sleep:"
                        f" {fmt(c(b, 'design_floor_ms'), '.1f')} ms",
                        "<= 15 ms", at_most(v, 15)))
    if "BM_ScanNothingNew" in bench:
        b = "BM_ScanNothingNew"
        r = c(b, "scan_vs_split")
        out.append(("Scan of a 200 MB list with nothing new",
                    f"{fmt(r, '.2f')}x ({fmt(c(b, 'scan_MBps'), '.0f')} MB/s)",
                    f"C memchr line count of the same bytes: {fmt(c(b, 'split_MBps'), '.0f')} MB/s",
                    "<= 1.5x", at_most(r, 1.5)))
    if "BM_ScanNothingNewUnderTheWindow" in bench:
        b = "BM_ScanNothingNewUnderTheWindow"
        r = c(b, "scan_vs_split")
        out.append(("The same scan with /Y (century window)",
                    f"{fmt(r, '.2f')}x ({fmt(c(b, 'scan_MBps'), '.0f')} MB/s)",
                    "the same memchr line count",
                    "<= 1.5x", at_most(r, 1.5)))
    if "BM_PeakMemory" in bench:
        b = "BM_PeakMemory"
        small = c(b, "peak_200MB_MiB")
        large = c(b, "peak_2GB_MiB")
        growth = c(b, "growth_KiB")
        met = None if small is None else (abs(growth) <= 1024 and max(small, large) < 8)
        out.append(("Peak memory of the door, 200 MB / 2 GB list",
                    f"{fmt(small, '.2f')} / {fmt(large, '.2f')} MiB"
                    f" (growth {fmt(growth, '.0f')} KiB; the 2 GB list took"
                    f" {fmt(c(b, 'scan_2GB_s'), '.1f')} s over the line)",
                    "the 200 MB run against the 2 GB run",
                    "flat (within 1 MiB), < 8 MiB", met))
    if "BM_ScanEveryEntryNew" in bench:
        b = "BM_ScanEveryEntryNew"
        out.append(("Scan, every entry new, output to a sink: per entry",
                    f"{fmt(c(b, 'ns_per_entry'), '.0f')} ns",
                    f"bare split: {fmt(c(b, 'split_ns_per_line'), '.0f')} ns per line",
                    "-", None))
    if "BM_ListingOverLine" in bench:
        b = "BM_ListingOverLine"
        r = c(b, "real_vs_prescribed")
        same = c(b, "same_bytes")
        out.append(("Listing of 200 new entries (fd: line): wall time",
                    f"{fmt(c(b, 'real_s'), '.2f')} s = {fmt(r, '.3f')}x"
                    f" (same bytes: {'yes' if same == 1 else 'NO'})",
                    f"the design's waits: {fmt(c(b, 'steps'), '.0f')} steps of 10 ms ="
                    f" {fmt(c(b, 'prescribed_s'), '.2f')} s",
                    "<= 1.03x", None if r is None else (r <= 1.03 and same == 1)))
    if "BM_WaitAtDatePrompt" in bench:
        b = "BM_WaitAtDatePrompt"
        f = c(b, "cpu_fraction")
        out.append(("Waiting 10 s at the date prompt (fd: line): CPU / wall",
                    f"{fmt(f * 100 if f is not None else None, '.2f')} %"
                    f" ({fmt(c(b, 'cpu_us_per_step'), '.0f')} us per 10 ms step)",
                    "wall time", "< 1 %", None if f is None else f < 0.01))
    if "BM_CalibrationOnABusyMachine" in bench:
        b = "BM_CalibrationOnABusyMachine"
        busy = c(b, "busy_delays")
        out.append(("Calibration with every processor busy: doors whose Delay busy-waits",
                    f"{fmt(busy, '.0f')} of 20 ({fmt(c(b, 'interrupted'), '.0f')} measured a count)",
                    "-", "0", None if busy is None else busy == 0))
    if "BM_DelayCpuFraction" in bench:
        f = c("BM_DelayCpuFraction", "cpu_fraction")
        out.append(("Delay(10) alone on the real timer: CPU / wall",
                    f"{fmt(f * 100 if f is not None else None, '.2f')} %", "wall time", "-", None))
    if "BM_MakeListAgainstFind" in bench:
        b = "BM_MakeListAgainstFind"
        r = c(b, "makelist_vs_find")
        out.append(("make-list, 100,000 files in 20 areas, list written and flushed",
                    f"{fmt(c(b, 'makelist_ms'), '.0f')} ms = {fmt(r, '.2f')}x (fastest of 7)",
                    f"find -printf '%s %T@ %p\\n' over the same tree: {fmt(c(b, 'find_ms'), '.0f')} ms",
                    "<= 2x", at_most(r, 2)))
    return out


def key(name):
    """The benchmark's name with its argument, without the run's settings."""
    parts = name.split("/")
    return "/".join(parts[:2]) if len(parts) > 1 and parts[1].isdigit() else parts[0]


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    bench = {}
    errors = []
    for b in data["benchmarks"]:
        name = key(b["name"])
        if b.get("error_occurred"):
            errors.append(f"{name}: {b.get('error_message', 'error')}")
            continue
        # The delay benchmark runs twice (1000 ms and 10 ms); keep the step.
        if name.startswith("BM_DelayCpuFraction"):
            if name != "BM_DelayCpuFraction/10":
                continue
            name = "BM_DelayCpuFraction"
        bench[name] = b
    print("| Measure | Figure | Baseline, same run | Goal | Met |")
    print("|---|---|---|---|---|")
    for measure, figure, baseline, goal, met in rows(bench):
        mark = "-" if met is None else ("yes" if met else "no")
        print(f"| {measure} | {figure} | {baseline} | {goal} | {mark} |")
    for e in errors:
        print("error:", e)


if __name__ == "__main__":
    main()
