#!/usr/bin/env bash
# The program as a native Wayland client, under a headless Weston in a scratch session (runtime folder,
# home, data and settings folders of its own):
#  1. the program itself (build/marvoke-zeb) starts on Qt's Wayland platform, opens the sample quiz and
#     shows its window (a toplevel with a drawn buffer, read from the client's protocol log);
#  2. the main window test answers every question of the sample quiz with the keyboard on the same
#     platform, the attempt lands in performance.dat, and the window closes and the process ends cleanly.
# Weston's headless backend has no input devices (no wl_seat), so the keys of step 2 enter through Qt's
# window-system interface, as Qt Test sends them, rather than through the compositor.
# A compositor that does not start is a failure, not a skip.
# Usage: wayland-session.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

scratch="$(mktemp -d)"
weston_pid=""
program_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [[ -n "$weston_pid" ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -m 0700 "$scratch/runtime"
mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" \
       XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
socket="zeb-test-$$"

command -v weston >/dev/null || fail "weston is not installed (Debian package weston)"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config \
  --log="$scratch/weston.log" &
weston_pid=$!
for _ in $(seq 100); do
  [[ -S "$XDG_RUNTIME_DIR/$socket" ]] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -S "$XDG_RUNTIME_DIR/$socket" ]]; then
  cat "$scratch/weston.log" >&2 || true
  fail "the headless compositor did not start"
fi
export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
# The run must stay on Wayland: no falling back to another platform.
unset DISPLAY QT_QPA_PLATFORM_PLUGIN_PATH

# 1. The program itself, until its window has been drawn once.
WAYLAND_DEBUG=client "$build/marvoke-zeb" "$source_dir/examples/general-knowledge.zeb" \
  >"$scratch/program.out" 2>"$scratch/program.log" &
program_pid=$!
shown=""
for _ in $(seq 300); do
  if grep -q 'xdg_toplevel@[0-9]*\.set_title("' "$scratch/program.log" &&
     grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$scratch/program.log"; then
    shown=yes
    break
  fi
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z "$shown" ]]; then
  grep -v '^\[' "$scratch/program.log" | tail -20 >&2 || true
  fail "the program did not show its window on Wayland"
fi
grep -q 'set_title("Marvoke ZEB' "$scratch/program.log" || fail "the window is not the program's main window"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended by itself"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""
echo "the program ran as a Wayland client and showed its window"

# 2. The keyboard run on the same compositor.
output="$("$build/tst_wayland_session" 2>&1)" || { echo "$output" >&2; fail "the keyboard run failed"; }
echo "$output"
grep -q 'platform: wayland' <<<"$output" || fail "the keyboard run did not use the Wayland platform"
kill -0 "$weston_pid" 2>/dev/null || fail "the compositor ended during the run"
echo "PASS"
