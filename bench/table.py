"""Prints the benchmarks' table: each measure, its figure, its baseline and its goal.

Reads the JSON that tembrel_bench writes with --benchmark_out (one file, or
several whose benchmarks are taken together). Every figure is set against a
baseline taken in the same run, so it can be compared from run to run on a
busy machine; bare times are shown for scale.
"""
import json
import sys


def fmt(value, pattern):
    return "-" if value is None else format(value, pattern)


def at_most(value, goal):
    return None if value is None else value <= goal


def ms_times(ms, ratio, pattern=".2f"):
    """A time in milliseconds and its ratio to the baseline: '1.50 ms = 1.20x'."""
    return f"{fmt(ms, pattern)} ms = {fmt(ratio, '.2f')}x"


def rows(bench):
    """(measure, figure, baseline, goal, met) for each benchmark that was run."""
    def c(name, key):
        return bench.get(name, {}).get(key)

    out = []
    yes = lambda v: "-" if v is None else ("yes" if v == 1 else "NO")
    if "BM_ListingOverLine" in bench:
        b = "BM_ListingOverLine"
        v = c(b, "page_ms")
        r = c(b, "page_vs_baseline")
        out.append(("A page, ANSI: Enter at the date prompt to the first More",
                    f"{ms_times(v, r)} (median of {fmt(c(b, 'pairs'), '.0f')})",
                    f"replay of the same bytes, one write a key: {fmt(c(b, 'page_baseline_ms'), '.2f')} ms",
                    "<= 3x and <= 10 ms",
                    None if v is None else (r <= 3 and v <= 10)))
        v = c(b, "listing_ms")
        out.append(("Whole 200-entry listing, each More answered at once",
                    f"{fmt(v, '.1f')} ms (same bytes: {yes(c(b, 'same_bytes'))})",
                    f"the replay: {fmt(c(b, 'listing_baseline_ms'), '.1f')} ms",
                    "<= 50 ms", at_most(v, 50)))
    if "BM_StartToDatePrompt" in bench:
        b = "BM_StartToDatePrompt"
        r = c(b, "vs_baseline")
        out.append(("Start to the date prompt",
                    f"{ms_times(c(b, 'prompt_ms'), r)}"
                    f" (max {fmt(c(b, 'prompt_max_ms'), '.1f')} ms)",
                    f"cat of the same bytes, spawned the same way: {fmt(c(b, 'baseline_ms'), '.2f')} ms",
                    "<= 2x", at_most(r, 2)))
    if "BM_ListingOverLine" in bench:
        b = "BM_ListingOverLine"
        v = c(b, "cpu_per_entry_ms")
        out.append(("CPU per shown entry, 200 new entries with ANSI",
                    f"{fmt(v, '.4f')} ms",
                    f"the replay: {fmt(c(b, 'cpu_per_entry_baseline_ms'), '.4f')} ms",
                    "<= 0.02 ms", at_most(v, 0.02)))
    if "BM_WholeRunCpu" in bench:
        b = "BM_WholeRunCpu"
        v = c(b, "cpu_ms")
        out.append(("CPU of a whole 40-entry call, Enter at each prompt",
                    f"{fmt(v, '.2f')} ms (max {fmt(c(b, 'cpu_max_ms'), '.1f')} ms)",
                    f"the replay of the call, started the same way: {fmt(c(b, 'baseline_cpu_ms'), '.2f')} ms",
                    "<= 5 ms", at_most(v, 5)))
    for doors in (300, 100):
        b = f"BM_DoorsAtOnce/{doors}"
        if b in bench:
            v = c(b, "cpu_per_door_ms")
            out.append((f"CPU per door, {doors} doors at once",
                        f"{fmt(v, '.2f')} ms (wall {fmt(c(b, 'wall_ms'), '.0f')} ms,"
                        f" {fmt(c(b, 'line_bytes_per_door'), '.0f')} line bytes per door)",
                        f"{doors} replays at once: {fmt(c(b, 'baseline_cpu_per_process_ms'), '.2f')} ms each"
                        f" (wall {fmt(c(b, 'baseline_wall_ms'), '.0f')} ms)",
                        "<= 5 ms", at_most(v, 5)))
    if "BM_SyscallsPerByte" in bench:
        b = "BM_SyscallsPerByte"
        v = c(b, "calls_per_byte")
        out.append(("System calls per byte sent, 40-entry call",
                    f"{fmt(v, '.3f')} ({fmt(c(b, 'calls'), '.0f')} calls for"
                    f" {fmt(c(b, 'line_bytes'), '.0f')} bytes; writes {fmt(c(b, 'write_per_byte'), '.3f')},"
                    f" waits {fmt(c(b, 'wait_per_byte'), '.3f')}, sleeps {fmt(c(b, 'sleep_per_byte'), '.3f')})",
                    f"the replay: {fmt(c(b, 'baseline_per_byte'), '.3f')}"
                    f" ({fmt(c(b, 'baseline_calls'), '.0f')} calls)",
                    "<= 0.02", at_most(v, 0.02)))
    if "BM_WaitAtDatePrompt" in bench:
        b = "BM_WaitAtDatePrompt"
        v = c(b, "wake_ups")
        f = c(b, "cpu_fraction")
        out.append(("Wake-ups while waiting 10 s at the date prompt",
                    f"{fmt(v, '.0f')} (CPU {fmt(f * 100 if f is not None else None, '.3f')} % of the wall time)",
                    f"the replay waiting at the same prompt: {fmt(c(b, 'wake_ups_baseline'), '.0f')}",
                    "<= 2", at_most(v, 2)))
        v = c(b, "timeout_s")
        out.append(("120 s without input ends after",
                    f"{fmt(v, '.2f')} s (exit status {fmt(c(b, 'exit_status'), '.0f')})",
                    f"the replay's one poll of 120 s: {fmt(c(b, 'timeout_baseline_s'), '.3f')} s",
                    "120.0 to 120.5 s", None if v is None else 120.0 <= v <= 120.5))
    if "BM_SameAsBefore" in bench:
        b = "BM_SameAsBefore"
        same = c(b, "same_as_before")
        timeout = c("BM_WaitAtDatePrompt", "same_as_before")
        label = " ".join(x for x in (bench[b].get("label", ""),
                                    bench.get("BM_WaitAtDatePrompt", {}).get("label", "")) if x)
        calls = (c(b, "calls") or 0) + (0 if timeout is None else 1)
        sames = (c(b, "same_calls") or 0) + (timeout or 0)
        out.append(("The caller's bytes, statuses, log lines: whole calls on the sample and bench boards"
                    + ("" if timeout is None else ", and the time-out at the date prompt"),
                    f"{sames:.0f} of {calls:.0f} the same" + (f" ({label})" if label else ""),
                    "the process tests' recordings of the same calls, made before",
                    "identical", None if same is None else sames == calls))
    if "BM_StartToFirstByte" in bench:
        b = "BM_StartToFirstByte"
        r = c(b, "vs_baseline")
        out.append(("Exec to the first byte on an fd: line",
                    f"{ms_times(c(b, 'first_byte_ms'), r)}"
                    f" (max {fmt(c(b, 'first_byte_max_ms'), '.1f')} ms;"
                    f" CPU {fmt(c(b, 'cpu_to_first_byte_ms'), '.2f')} ms)",
                    f"C program writing one byte: {fmt(c(b, 'baseline_ms'), '.2f')} ms",
                    "<= 4x", at_most(r, 4)))
    for b, measure, baseline in (
            ("BM_ScanNothingNew", "Scan of a 200 MB list with nothing new",
             lambda b: f"C memchr line count of the same bytes: {fmt(c(b, 'split_MBps'), '.0f')} MB/s"),
            ("BM_ScanNothingNewUnderTheWindow", "The same scan with /Y (century window)",
             lambda b: "the same memchr line count")):
        if b in bench:
            r = c(b, "scan_vs_split")
            out.append((measure, f"{fmt(r, '.2f')}x ({fmt(c(b, 'scan_MBps'), '.0f')} MB/s)",
                        baseline(b), "<= 1.5x", at_most(r, 1.5)))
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
    if "BM_CalibrationOnABusyMachine" in bench:
        b = "BM_CalibrationOnABusyMachine"
        busy = c(b, "busy_delays")
        out.append(("Calibration with every processor busy: doors whose Delay busy-waits",
                    f"{fmt(busy, '.0f')} of 20 ({fmt(c(b, 'interrupted'), '.0f')} measured a count)",
                    "-", "0", None if busy is None else busy == 0))
    if "BM_MakeListAgainstFind" in bench:
        b = "BM_MakeListAgainstFind"
        r = c(b, "makelist_vs_find")
        out.append(("make-list, 100,000 files in 20 areas, list written and flushed",
                    f"{fmt(c(b, 'makelist_ms'), '.0f')} ms = {fmt(r, '.2f')}x (fastest of 7)",
                    f"find -printf '%s %T@ %p\\n' over the same tree: {fmt(c(b, 'find_ms'), '.0f')} ms",
                    "<= 2x", at_most(r, 2)))
    if "BM_RecordUpdate" in bench:
        b = "BM_RecordUpdate"
        v = c(b, "update_ms")
        g = c(b, "rss_growth_KiB")
        out.append(("One update of the record (/R) of 100,000 callers, flushed and renamed",
                    f"{ms_times(v, c(b, 'update_vs_copy'), '.1f')}"
                    f" (median of 31, max {fmt(c(b, 'update_max_ms'), '.1f')} ms;"
                    f" look-up {fmt(c(b, 'lookup_ms'), '.1f')} ms; {fmt(c(b, 'record_MB'), '.1f')} MB;"
                    f" memory growth {fmt(g, '.0f')} KiB over the turns)",
                    f"a bare copy of the record, flushed and renamed: {fmt(c(b, 'copy_ms'), '.1f')} ms",
                    "<= 50 ms, memory flat (within 1 MiB)",
                    None if v is None or g is None else (v <= 50 and g <= 1024)))
    return out


def key(name):
    """The benchmark's name with its argument, without the run's settings."""
    parts = name.split("/")
    return "/".join(parts[:2]) if len(parts) > 1 and parts[1].isdigit() else parts[0]


def load(paths):
    """The benchmarks of the JSON files at `paths`, by name; and the errors."""
    runs = []
    for path in paths:
        with open(path) as f:
            runs.extend(json.load(f)["benchmarks"])
    bench = {}
    errors = []
    for b in runs:
        name = key(b["name"])
        if b.get("error_occurred"):
            errors.append(f"{name}: {b.get('error_message', 'error')}")
            continue
        bench[name] = b
    return bench, errors


def print_table(header, lines):
    """A Markdown table of `header`'s columns and `lines`, each a list of cells."""
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for cells in lines:
        print("| " + " | ".join(cells) + " |")


def main():
    """table.py RESULTS.json... [--before BEFORE.json...]

    With --before, each measure of both runs is printed with both figures
    and both baselines: the same measures on another build of the door
    (TEMBREL_BENCH_DOOR), beside the goal the later run is held to."""
    args = sys.argv[1:]
    before_paths = []
    if "--before" in args:
        at = args.index("--before")
        args, before_paths = args[:at], args[at + 1:]
    bench, errors = load(args)
    mark = lambda met: "-" if met is None else ("yes" if met else "no")
    if before_paths:
        before, before_errors = load(before_paths)
        errors += [f"before: {e}" for e in before_errors]
        earlier = {row[0]: row for row in rows(before)}
        print_table(("Measure", "Before", "Baseline then", "After", "Baseline now", "Goal", "Met"),
                    [(measure, earlier[measure][1], earlier[measure][2], figure, baseline, goal, mark(met))
                     for measure, figure, baseline, goal, met in rows(bench) if measure in earlier])
    else:
        print_table(("Measure", "Figure", "Baseline, same run", "Goal", "Met"),
                    [(measure, figure, baseline, goal, mark(met))
                     for measure, figure, baseline, goal, met in rows(bench)])
    for e in errors:
        print("error:", e)


if __name__ == "__main__":
    main()
