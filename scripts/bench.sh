#!/usr/bin/env bash
# Builds the benchmarks in Release into build-rel, runs every benchmark program pinned to one
# processor (median of VEXA_BENCH_REPETITIONS runs, default 5), then prints one table: benchmark,
# figure, unit, goal, met. Goals are stated in each benchmark's source (bench/support/BenchGoal.h);
# a benchmark without one shows its processor time and "-".
# VEXA_BENCH_CPU=N picks the processor (default: the last this may use); VEXA_BENCH_FILTER=regex
# runs only the programs whose name matches.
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
echo "running the benchmarks on processor $cpu, median of $reps"
python3 - "$out" "$cpu" "$reps" "${VEXA_BENCH_FILTER:-}" <<'EOF'
import json, os, re, subprocess, sys

out, cpu, reps, only = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
tests = json.load(open(os.path.join(out, "tests.json")))["tests"]
rows, failed = [], []

def props(t):
    return {p["name"]: p["value"] for p in t.get("properties", [])}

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
    # Absolute: the program runs in its own working folder.
    result = os.path.abspath(os.path.join(out, name + ".json"))
    cwd = props(t).get("WORKING_DIRECTORY", os.path.dirname(program))
    print(f"  {name}", flush=True)
    run = subprocess.run(["taskset", "-c", cpu, program, f"--benchmark_repetitions={reps}",
                          f"--benchmark_out={result}", "--benchmark_out_format=json"],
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
goals = [r for r in rows if r[4] != "-"]
print(f"\n{len(goals)} goals: {sum(r[4] == 'yes' for r in goals)} met, {sum(r[4] == 'no' for r in goals)} not met; "
      f"{len(rows) - len(goals)} benchmarks without a goal")
if failed:
    print("failed: " + ", ".join(failed))
    sys.exit(1)
EOF
