"""Prints the benchmarks' table: each measure, its figure and its goal.

Reads the JSON that tembrel_bench writes with --benchmark_out. Every figure
is a ratio or a count taken side by side in one run, so it can be compared
from run to run on a busy machine; the bare times are shown for scale.
"""
import json
import sys


def rows(bench):
    """(measure, figure, goal, met) for each benchmark that was run."""
    def c(name, key):
        return bench.get(name, {}).get(key)

    def fmt(value, pattern):
        return "-" if value is None else format(value, pattern)

    out = []
    if "BM_ScanNothingNew" in bench:
        r = c("BM_ScanNothingNew", "scan_vs_split")
        out.append(("Scan, 200 MB list, nothing new: time vs bare memchr line split",
                    f"{fmt(r, '.2f')}x  ({fmt(c('BM_ScanNothingNew', 'scan_MBps'), '.0f')} MB/s"
                    f" vs {fmt(c('BM_ScanNothingNew', 'split_MBps'), '.0f')} MB/s)",
                    "<= 3x", r is not None and r <= 3))
    if "BM_ScanEveryEntryNew" in bench:
        out.append(("Scan, every entry new, output to a sink: per entry",
                    f"{fmt(c('BM_ScanEveryEntryNew', 'ns_per_entry'), '.0f')} ns"
                    f"  (bare split {fmt(c('BM_ScanEveryEntryNew', 'split_ns_per_line'), '.0f')}"
                    " ns per line)", "-", None))
    if "BM_PeakMemory" in bench:
        small = c("BM_PeakMemory", "peak_200MB_MiB")
        large = c("BM_PeakMemory", "peak_2GB_MiB")
        growth = c("BM_PeakMemory", "growth_KiB")
        met = None if small is None else (abs(growth) <= 1024 and max(small, large) < 8)
        out.append(("Memory: peak resident size of the door, 200 MB / 2 GB list",
                    f"{fmt(small, '.2f')} / {fmt(large, '.2f')} MiB"
                    f"  (growth {fmt(growth, '.0f')} KiB; the 2 GB list took"
                    f" {fmt(c('BM_PeakMemory', 'scan_2GB_s'), '.1f')} s over the line)",
                    "same within 1 MiB, < 8 MiB", met))
    if "BM_WaitAtDatePrompt" in bench:
        f = c("BM_WaitAtDatePrompt", "cpu_fraction")
        out.append(("Waiting 10 s at the date prompt (fd: line): CPU / wall",
                    f"{fmt(f * 100 if f is not None else None, '.2f')} %"
                    f"  ({fmt(c('BM_WaitAtDatePrompt', 'cpu_us_per_step'), '.0f')} us per 10 ms step)",
                    "< 1 %", f is not None and f < 0.01))
    if "BM_ListingOverLine" in bench:
        r = c("BM_ListingOverLine", "real_vs_prescribed")
        same = c("BM_ListingOverLine", "same_bytes")
        out.append(("Listing of 200 new entries (fd: line) vs the waits it prescribes",
                    f"{fmt(r, '.3f')}x  ({fmt(c('BM_ListingOverLine', 'real_s'), '.2f')} s vs"
                    f" {fmt(c('BM_ListingOverLine', 'prescribed_s'), '.2f')} s ="
                    f" {fmt(c('BM_ListingOverLine', 'steps'), '.0f')} steps of 10 ms;"
                    f" same bytes: {'yes' if same == 1 else 'NO'})",
                    "<= 1.15x", r is not None and r <= 1.15 and same == 1))
    if "BM_StartToFirstByte" in bench:
        own = c("BM_StartToFirstByte", "own_ms")
        out.append(("Start-up: start to first byte on the line, beyond the calibration",
                    f"{fmt(own, '.1f')} ms  (first byte {fmt(c('BM_StartToFirstByte', 'first_byte_ms'), '.1f')}"
                    f" ms, calibration {fmt(c('BM_StartToFirstByte', 'calibration_ms'), '.1f')} ms,"
                    f" CPU {fmt(c('BM_StartToFirstByte', 'cpu_to_first_byte_ms'), '.1f')} ms;"
                    " medians)", "<= 20 ms", own is not None and own <= 20))
    if "BM_CalibrationOnABusyMachine" in bench:
        busy = c("BM_CalibrationOnABusyMachine", "busy_delays")
        out.append(("Calibration with every processor busy: doors whose Delay busy-waits",
                    f"{fmt(busy, '.0f')} of 20  ({fmt(c('BM_CalibrationOnABusyMachine', 'interrupted'), '.0f')}"
                    " measurements interrupted)", "0", busy is not None and busy == 0))
    if "BM_HundredDoorsAtOnce" in bench:
        per = c("BM_HundredDoorsAtOnce", "cpu_per_door_ms")
        out.append(("Load: 100 doors at once, CPU time per door",
                    f"{fmt(per, '.0f')} ms  (wall {fmt(c('BM_HundredDoorsAtOnce', 'wall_ms'), '.0f')} ms,"
                    f" {fmt(c('BM_HundredDoorsAtOnce', 'line_bytes_per_door'), '.0f')} line bytes per door)",
                    "<= 50 ms (load bench)", per is not None and per <= 50))
    return out


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    bench = {}
    errors = []
    for b in data["benchmarks"]:
        name = b["name"].split("/")[0]
        if b.get("error_occurred"):
            errors.append(f"{name}: {b.get('error_message', 'error')}")
            continue
        # The delay benchmark runs twice (1000 ms and 10 ms); keep the step.
        if name == "BM_DelayCpuFraction" and "/10/" not in b["name"]:
            continue
        bench[name] = b
    table = rows(bench)
    if "BM_DelayCpuFraction" in bench:
        f = bench["BM_DelayCpuFraction"].get("cpu_fraction")
        table.append(("Delay(10) alone on the real timer: CPU / wall",
                      f"{f * 100:.2f} %", "-", None))
    width = max(len(r[0]) for r in table) if table else 0
    print(f"{'measure'.ljust(width)} | figure | goal | met")
    for measure, figure, goal, met in table:
        mark = "-" if met is None else ("yes" if met else "NO")
        print(f"{measure.ljust(width)} | {figure} | {goal} | {mark}")
    for e in errors:
        print("error:", e)


if __name__ == "__main__":
    main()
