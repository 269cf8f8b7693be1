#!/usr/bin/env bash
# Builds the program and its run tree (build/run) and starts it there. Arguments go to the program;
# without any it flies the sample mission Single1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_TESTS=OFF -DVEXA_BENCH=OFF >/dev/null
# The program and its run tree, and the tools the README names.
cmake --build build --target run_tree vexa motionprobe vexa_sceneshot terrain_probe vexa_ctmgen vexa_mpnode vexa_netnode
cd build/run
if [ $# -eq 0 ]; then set -- /f Single1.pms; fi
exec ./vexa "$@"
