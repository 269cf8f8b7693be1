#!/usr/bin/env bash
# Builds the benchmarks in Release into build-rel, runs every benchmark program pinned to one
# processor (median of VEXA_BENCH_REPETITIONS runs, default 5), then prints one table: benchmark,
# figure, unit, goal, met. Goals are stated in each benchmark's source (bench/support/BenchGoal.h);
# a benchmark without one shows its processor time and "-". The misses print again at the end,
# and the script exits non-zero when a goal is missed or a program fails.
# VEXA_BENCH_CPU=N picks the processor (default: the last this may use); VEXA_BENCH_FILTER=regex
# runs only the programs whose name matches. With Xvfb, app_bench also flies the sample mission
# in a window for VEXA_BENCH_FPS_SECONDS (default 30) per view and size and reports frames a second.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${VEXA_JOBS:-$(nproc)}
cpu=${VEXA_BENCH_CPU:-$(taskset -cp $$ | sed -E 's/.*[ ,-]([0-9]+)$/\1/')}
reps=${VEXA_BENCH_REPETITIONS:-5}
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_SANITIZE=OFF -DVEXA_BENCH=ON >/dev/null
cmake --build build-rel -j "$jobs" --target bench run_tree
out=build-rel/bench-results
rm -rf "$out"
mkdir -p "$out"
# The programs and their environment (offscreen GL and the like) as the smoke tests run them.
ctest --test-dir build-rel -L bench_smoke --show-only=json-v1 >"$out/tests.json"
# An X server of our own for app_bench's frame-rate runs, on the first free display from :90.
xserver=""
if command -v Xvfb >/dev/null && [[ -z "${VEXA_BENCH_FILTER:-}" || app_bench =~ ${VEXA_BENCH_FILTER} ]]; then
  for n in $(seq 90 139); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    trap 'kill $xpid 2>/dev/null' EXIT
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    [ -e "/tmp/.X11-unix/X$n" ] && xserver=":$n"
    break
  done
fi
echo "running the benchmarks on processor $cpu, median of $reps; load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$out" "$cpu" "$reps" "${VEXA_BENCH_FILTER:-}" "$xserver" <<'EOF'
import json, os, re, subprocess, sys

out, cpu, reps, only, xserver = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
tests = json.load(open(os.path.join(out, "tests.json")))["tests"]
rows, failed = [], []

def props(t):
    return {p["name"]: p["value"] for p in t.get("properties", [])}

# (name, command, environment, working folder): every benchmark program as its smoke test runs it.
jobs = []
for t in sorted(tests, key=lambda t: t["name"]):
    program = t["command"][0]
    name = os.path.basename(program)
    if only and not re.search(only, name):
        continue
    env = dict(os.environ)
    # Mesa's software rasteriser starts a thread for each processor of the machine, not of the
    # set a program may use: pinned to one, a frame spent half its time switching between them.
    env.setdefault("LP_NUM_THREADS", "1")
    for kv in props(t).get("ENVIRONMENT", []):
        k, _, v = kv.partition("=")
        env[k] = v
    cwd = props(t).get("WORKING_DIRECTORY", os.path.dirname(program))
    cmd = ["taskset", "-c", cpu, program, f"--benchmark_repetitions={reps}"]
    jobs.append((name, cmd, env, cwd))
    # The frame a player sees: app_bench flies the sample mission in a window of its own X server,
    # once on one rasteriser thread pinned like the rest, once on all (not pinned: a thread per
    # processor). Each stretch is one long run, so it is not repeated.
    if name == "app_bench" and xserver:
        for threads in ("1", "all"):
            e = dict(env, VEXA_PROFILE="desktop", DISPLAY=xserver)
            e.pop("LP_NUM_THREADS", None)
            if threads != "all":
                e["LP_NUM_THREADS"] = threads
            pin = ["taskset", "-c", cpu] if threads != "all" else []
            jobs.append((f"app_bench.fps.{threads}", pin + [program, "--benchmark_filter=BM_PresentedFrames"], e, cwd))

steps = {}
for name, cmd, env, cwd in jobs:
    # Absolute: the program runs in its own working folder.
    result = os.path.abspath(os.path.join(out, name + ".json"))
    print(f"  {name}", flush=True)
    run = subprocess.run(cmd + [f"--benchmark_out={result}", "--benchmark_out_format=json"],
                         env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0 or not os.path.exists(result):
        failed.append(name)
        sys.stderr.write(run.stderr[-2000:])
        continue
    runs = json.load(open(result))["benchmarks"]
    labels, medians, firsts = {}, {}, {}
    for b in runs:
        base = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            failed.append(f"{name}/{base}: {b.get('error_message', '')}")
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[base] = b
        else:
            firsts.setdefault(base, b)
            if b.get("label"):
                labels[base] = b["label"]
    for base, first in firsts.items():
        b = medians.get(base, first)
        if base.startswith("BM_PresentedFrames"):
            steps[base] = sorted(((v, k[:-3]) for k, v in b.items() if k.endswith(" ms") and isinstance(v, float)), reverse=True)
            steps[base].insert(0, (b.get("CPU ms/frame", 0.0), "process CPU a frame"))
        goals = [g.strip() for g in labels.get(base, "").split(";") if g.strip().startswith("goal ")]
        if not goals:
            rows.append((base, f"{b['cpu_time']:.4g}", b["time_unit"] + " CPU", "-", "-"))
            continue
        for g in goals:
            parts = g.split(None, 4)
            if len(parts) < 4:
                rows.append((f"{base}", "?", "", g, "no"))
                continue
            _, counter, op, value = parts[:4]
            unit = parts[4] if len(parts) > 4 else ""
            figure = b.get(counter, first.get(counter))
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
            if figure is not None and counter in ("cpu_time", "real_time"):
                # The library's time an iteration, in the goal's unit.
                figure = figure * scale.get(b["time_unit"], 1.0) / scale.get(unit, 1.0)
            elif figure is not None and counter.startswith("time_per") and unit in scale:
                # A rate counter inverted: seconds a unit of work.
                figure = figure / scale[unit]
            if figure is None:
                rows.append((f"{base} {counter}", "?", unit, f"{op} {value}", "no"))
                continue
            met = figure <= float(value) if op == "<=" else figure >= float(value)
            rows.append((f"{base} {counter}", f"{figure:.4g}", unit, f"{op} {value}", "yes" if met else "no"))

head = ("benchmark", "figure", "unit", "goal", "met")
widths = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
print()
for r in [head] + rows:
    print("  ".join(r[i].ljust(widths[i]) if i in (0, 2) else r[i].rjust(widths[i]) for i in range(5)).rstrip())
# Where a presented frame's time goes: the frame pass's steps, longest first.
for base, times in steps.items():
    print(f"\n{base}: " + ", ".join(f"{k} {v:.2f} ms" for v, k in times[:8]))
goals = [r for r in rows if r[4] != "-"]
missed = [r for r in goals if r[4] == "no"]
# The misses come last, so none hides in the table above.
if missed:
    print("\nnot met:")
    for r in missed:
        print("  " + "  ".join(r[i].ljust(widths[i]) if i in (0, 2) else r[i].rjust(widths[i]) for i in range(4)).rstrip())
print(f"\n{len(goals)} goals: {len(goals) - len(missed)} met, {len(missed)} not met; "
      f"{len(rows) - len(goals)} benchmarks without a goal")
if failed:
    print("failed: " + ", ".join(failed))
if failed or missed:
    sys.exit(1)
EOF
