#!/usr/bin/env bash
# Builds the program and starts it on the sample quiz (or on the quiz given as the first argument).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
quiz="${1:-$root/examples/general-knowledge.zeb}"
exec build/marvoke-zeb "$quiz"
