#!/usr/bin/env bash
# Builds everything and runs every test. With --sanitize the same suite is built in build-asan under
# AddressSanitizer and UndefinedBehaviorSanitizer; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

dir=build
flags=(-DZEB_WERROR=ON)
if [[ "${1:-}" == "--sanitize" ]]; then
  # Warnings are enforced by the plain build; GCC 12 reports false overflows in sanitizer-instrumented code.
  dir=build-asan
  flags=(-DZEB_SANITIZE=ON -DZEB_WERROR=OFF)
fi

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}"
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
