#!/usr/bin/env python3
"""Prints the table of bench/run-all.sh from the raw results in the folder it is given.

Every ratio is cost over the floor's cost: 1.00 is as fast (or as small) as the floor, 2.00
takes twice as long. "growth" is the time per recipient against the list one tenth as long:
about 1.0 while the cost grows linearly, about 10 for a quadratic step.
"""

import json
import os
import re
import statistics
import sys

OUT = sys.argv[1]
COUNTS = [1, 10, 100, 1000, 10000]


def load_benchmarks():
    with open(os.path.join(OUT, "generator.json")) as f:
        data = json.load(f)
    runs = {}
    for b in data["benchmarks"]:
        # With repetitions the median stands for the run; without, the run itself.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        m = re.match(r"(BM_\w+)/(\d+)", b["name"])
        if not m:
            continue
        name, n = m.group(1), int(m.group(2))
        if b.get("run_type") == "iteration" and (name, n) in runs and runs[(name, n)]["median"]:
            continue
        runs[(name, n)] = {
            "time": b["real_time"],
            "unit": b["time_unit"],
            "bps": b["bytes_per_second"],
            "median": b.get("aggregate_name") == "median",
        }
    return runs


def growth(runs, name, n):
    if n == COUNTS[0]:
        return ""
    small, large = runs[(name, n // 10)]["time"], runs[(name, n)]["time"]
    return f"{large / small / 10:.2f}"


def table(title, header, rows):
    print(f"\n{title}")
    widths = [max(len(str(c)) for c in col) for col in zip(header, *rows)]
    line = "  ".join(f"{h:>{w}}" for h, w in zip(header, widths))
    print(line)
    print("-" * len(line))
    for r in rows:
        print("  ".join(f"{str(c):>{w}}" for c, w in zip(r, widths)))


def mbps(bps):
    return f"{bps / 1e6:.0f} MB/s"


def generator_tables(runs):
    rows = []
    for n in COUNTS:
        g, f = runs[("BM_Generate", n)], runs[("BM_GenerateFloor", n)]
        rows.append([n, mbps(g["bps"]), mbps(f["bps"]), f"{f['bps'] / g['bps']:.2f}",
                     growth(runs, "BM_Generate", n)])
    table("BuildMailScript + BuildFormSnippet beside copying the same lines "
          "(target at 10000: ratio <= 2.0)",
          ["recipients", "generator", "floor", "ratio", "growth"], rows)

    rows = []
    for n in COUNTS:
        s = runs[("BM_SaveScriptFile", n)]
        f = runs[("BM_SaveFloor", n)]
        d = runs[("BM_SaveDurableFloor", n)]
        rows.append([n, mbps(s["bps"]), mbps(f["bps"]), mbps(d["bps"]),
                     f"{f['bps'] / s['bps']:.2f}", f"{d['bps'] / s['bps']:.2f}",
                     growth(runs, "BM_SaveScriptFile", n)])
    table("SaveScriptFile beside writing the same bytes (floor: open, write, close; durable: "
          "new file, fsync, rename)",
          ["recipients", "SaveScriptFile", "floor", "durable", "ratio", "vs durable",
           "growth"], rows)


def callgrind_table():
    with open(os.path.join(OUT, "callgrind.rounds")) as f:
        recipients, rounds = (int(x) for x in f.read().split())
    counts = {}
    with open(os.path.join(OUT, "callgrind.txt")) as f:
        for line in f:
            m = re.match(r"\s*([\d,]+)\s.*\b(GenerateOnce|CopyOnce)\(", line)
            if m and m.group(2) not in counts:
                counts[m.group(2)] = int(m.group(1).replace(",", ""))
    g, c = counts["GenerateOnce"] / rounds, counts["CopyOnce"] / rounds
    table(f"Instructions per build of {recipients} recipients (callgrind, {rounds} rounds)",
          ["generator", "floor", "ratio"], [[f"{g:,.0f}", f"{c:,.0f}", f"{g / c:.2f}"]])


def hyperfine(path):
    with open(path) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def ms(r):
    return f"{r['mean'] * 1000:.2f} ± {r['stddev'] * 1000 if r['stddev'] else 0:.2f} ms"


def instructions(name):
    with open(os.path.join(OUT, f"instructions-{name}.txt")) as f:
        return int(f.read().split()[0])


def millions(count):
    return f"{count / 1e6:.1f} M"


def companion_table():
    rows = []
    for label, name, target in (("3", "companion3", 1.3), ("5000", "companion5000", 1.5),
                                ("5000, file", "companion-file", 1.5)):
        r = hyperfine(os.path.join(OUT, f"{name}.json"))
        c, f, d = r["companion"], r["floor"], r["durable-floor"]
        rows.append([label, ms(c), ms(f), ms(d), f"{c['mean'] / f['mean']:.2f}",
                     f"{c['mean'] / d['mean']:.2f}", f"<= {target}"])
    table("brelvanto-build, a whole run, beside a process writing the same bytes (hyperfine, mean;"
          " \"file\": --recipients FILE, and the floor reads that file)",
          ["recipients", "companion", "floor", "durable floor", "ratio", "vs durable", "target"],
          rows)
    rows = []
    for label, kind in (("5000, --choice", "choice"), ("5000, file", "file")):
        c, f = instructions(f"companion-{kind}"), instructions(f"floor-{kind}")
        rows.append([label, millions(c), millions(f), f"{c / f:.2f}"])
    table("brelvanto-build, instructions of the whole process (callgrind)",
          ["recipients", "companion", "floor", "ratio"], rows)


def rss(platform, name):
    with open(os.path.join(OUT, f"rss-{platform}-{name}.txt")) as f:
        return statistics.median(int(x) for x in f.read().split())


STARTUP_NAMES = ("startup", "same-widgets", "bare-window", "bare-window-text")


def startup_table():
    rows = []
    for platform in ("xcb", "offscreen"):
        path = os.path.join(OUT, f"startup-{platform}.json")
        if not os.path.exists(path):
            return
        r = hyperfine(path)
        s, w, b, t = (r[name] for name in STARTUP_NAMES)
        rs, rw, rb, rt = (rss(platform, name) for name in STARTUP_NAMES)
        label = "Xvfb" if platform == "xcb" else "offscreen"
        rows.append([label, "time", ms(s), ms(w), ms(b), ms(t), f"{s['mean'] / w['mean']:.3f}",
                     f"{s['mean'] / b['mean']:.2f}"])
        rows.append([label, "peak RSS", f"{rs / 1024:.1f} MiB", f"{rw / 1024:.1f} MiB",
                     f"{rb / 1024:.1f} MiB", f"{rt / 1024:.1f} MiB", f"{rs / rw:.3f}",
                     f"{rs / rb:.2f}"])
    s, w, b, t = (instructions(f"startup-{name}") for name in STARTUP_NAMES)
    rows.append(["Xvfb", "instructions", millions(s), millions(w), millions(b), millions(t),
                 f"{s / w:.3f}", f"{s / b:.2f}"])
    table("Start-up (both windows created, main window shown and exposed, exit) beside the same "
          "widgets in plain code (target: ratio <= 1.05) and a bare window",
          ["display", "measure", "start-up", "same widgets", "bare window", "bare + text",
           "ratio", "vs bare"], rows)


def mail_result(name):
    path = os.path.join(OUT, "mail", f"{name}.txt")
    if not os.path.exists(path):
        return None
    # One line per round: the rounds added up, the median of the rounds' medians, the worst
    # round's 99th percentile. wrk's own mean is not used: it disagrees with the requests it
    # counted when a few answers take hundreds of milliseconds.
    with open(path) as f:
        rounds = [dict(part.split("=") for part in line.split()[1:]) for line in f if line.strip()]
    requests = sum(int(r["requests"]) for r in rounds)
    paired = [(int(r["floor_requests"]) / float(r["floor_seconds"]))
              / (int(r["requests"]) / float(r["seconds"])) for r in rounds if "floor_requests" in r]
    return {"rps": requests / sum(float(r["seconds"]) for r in rounds),
            "ratio": statistics.median(paired) if paired else None,
            "spread": f"{min(paired):.2f}-{max(paired):.2f}" if paired else "",
            "p50": statistics.median(int(r["p50_us"]) for r in rounds) / 1000,
            "p99": max(int(r["p99_us"]) for r in rounds) / 1000}


def mail_table():
    """The generated script beside the floor under PHP-FPM and nginx (bench_mail_script.sh)."""
    # The default script is compared with the plain floor, every option with the floor that
    # also sends from the site's address with sendmail's -f, as --from makes the script do.
    cases = [("default", "floor", "typical", "default script, 2 KB post"),
             ("default", "floor", "cap", "default script, 50,000-character message"),
             ("all", "floorfrom", "typical", "every option on, 2 KB post"),
             ("all", "floorfrom", "cap", "every option on, 50,000-character message"),
             ("all-store1000", "floorfrom", "typical", "every option on, 2 KB, 1,000 visitors counted"),
             ("all-store100000", "floorfrom", "typical",
              "every option on, 2 KB, 100,000 visitors counted")]
    rows = []
    for connections in (1, 16):
        for script, floor_name, body, label in cases:
            run = mail_result(f"{script}-{body}-c{connections}" if "store" not in script
                              else f"{script}-c{connections}")
            floor = mail_result(f"{floor_name}-{body}-c{connections}")
            if run is None or floor is None:
                continue
            # Cost per post: one over the posts answered per second at this many connections;
            # the ratio is the median of the rounds' ratios, each against the floor's run just
            # before, and "rounds" their range.
            rows.append([connections, label, f"{run['rps']:.0f}/s", f"{run['p50']:.2f} ms",
                         f"{run['p99']:.1f} ms", f"{floor['rps']:.0f}/s",
                         f"{floor['p50']:.2f} ms", f"{floor['p99']:.1f} ms",
                         f"{run['ratio']:.2f}", run["spread"]])
    if rows:
        table("Mail script under PHP-FPM and nginx beside the floor (wrk; ratio = cost per post "
              "over the floor's; target with every option on: <= 1.2, at the cap <= 1.3)",
              ["conn", "case", "script", "p50", "p99", "floor", "floor p50", "floor p99",
               "ratio", "rounds"], rows)


# bench_mail_script.sh alone leaves only the mail script's results.
if os.path.exists(os.path.join(OUT, "generator.json")):
    runs = load_benchmarks()
    generator_tables(runs)
    callgrind_table()
    companion_table()
    startup_table()
mail_table()
