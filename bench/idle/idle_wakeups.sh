#!/usr/bin/env bash
# Wake-ups of the program hidden in the tray with nothing edited: context
# switches and CPU time over a minute, with hot corners off and on, the
# pointer still, and with hot corners on while the pointer moves about the
# middle of the screen (as a mouse moves it, about a hundred moves a second)
# far from the corners. The real program runs from a temporary program directory
# (a copy of the executable, pages of about 10 KB beside it, one with a
# reminder due tomorrow) on a private Xvfb with a window manager and a tray
# host.
#
# Usage: idle_wakeups.sh [EXECUTABLE] [SECONDS] [PAGES]
#   EXECUTABLE  build/bin/jotterly unless given
#   SECONDS     length of each measurement, 60 unless given
#   PAGES       pages in the program directory, 100 unless given
#
# "main thread" counts what /proc/<pid>/status says (the main thread only);
# "all threads" adds the program's other threads (/proc/<pid>/task).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "${1:-$root/build/bin/jotterly}")
seconds=${2:-60}
pages=${3:-100}
settle=5
ticks=$(getconf CLK_TCK)

work=$(mktemp -d)
pid=
mover=
source "$root/scripts/xsession.sh"
cleanup() {
  [ -n "$mover" ] && kill "$mover" 2>/dev/null && wait "$mover" 2>/dev/null || true
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  stop_private_x
  rm -rf "$work"
}
trap cleanup EXIT
start_private_x "$work"

# The page files: FF FE, then UTF-16LE "order CR LF title CR LF 0 CR LF CR LF
# text".
make_pages() {
  python3 - "$1" "$pages" <<'PY'
import os, sys, uuid
data, count = sys.argv[1], int(sys.argv[2])
os.makedirs(data, exist_ok=True)
line = "The quick brown fox jumps over the lazy dog; 敏捷的棕色狐狸跳过了懒狗。\r\n"
for i in range(count):
    text = line * (10000 // (2 * len(line)))
    if i == 0:
        text = "@提醒 2099-01-01 09:00 far ahead\r\n" + text
    body = "%d\r\nPage %d\r\n0\r\n\r\n%s" % (i, i, text)
    with open(os.path.join(data, "{%s}.txt" % str(uuid.uuid4()).upper()), "wb") as f:
        f.write(b"\xff\xfe" + body.encode("utf-16-le"))
PY
}

# voluntary + involuntary switches: of the main thread, of all threads.
switches() {
  local main all=0 n
  main=$(awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s + 0}' "/proc/$pid/status")
  for t in /proc/"$pid"/task/*/status; do
    n=$(awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s + 0}' "$t" 2>/dev/null || echo 0)
    all=$((all + n))
  done
  echo "$main $all"
}
cpu_ms() { awk -v t="$ticks" '{print int(($14 + $15) * 1000 / t)}' "/proc/$pid/stat"; }

# Moves the pointer to and fro about the middle of the screen until killed.
move_pointer() {
  xdotool mousemove 400 300
  while :; do
    for step in 7 -7; do
      for _ in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove_relative -- "$step" "$step"
      done
    done
  done
}

# measure NAME HOTCORNERPOSITIONS [moving]
measure() {
  local dir=$work/$1 corners=$2 moving=${3:-}
  mkdir -p "$dir/tmp" "$dir/config" "$dir/share"
  cp "$exe" "$dir/jotterly"
  make_pages "$dir/Data"
  local show=False
  [ "$corners" != 0 ] && show=True
  printf '\xef\xbb\xbf[Config]\r\nCheckUpgradeInterval=0\r\nHotCornerAutoShow=%s\r\nHotCornerAutoHide=%s\r\nHotCornerPositions=%s\r\nPromptMinToTray=False\r\nRunOnStartup=False\r\n' \
    "$show" "$show" "$corners" >"$dir/Config.ini"
  TMPDIR=$dir/tmp XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/share QT_QPA_PLATFORM=xcb \
    "$dir/jotterly" /min >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended early" >&2
    exit 1
  fi
  local before after cpu0 cpu1 threads
  if [ -n "$moving" ]; then
    move_pointer >/dev/null 2>&1 &
    mover=$!
  fi
  read -r -a before <<<"$(switches)"
  cpu0=$(cpu_ms)
  sleep "$seconds"
  read -r -a after <<<"$(switches)"
  cpu1=$(cpu_ms)
  threads=$(ls /proc/"$pid"/task | wc -l)
  if [ -n "$mover" ]; then
    kill "$mover"
    wait "$mover" 2>/dev/null || true
    mover=
  fi
  printf '%-24s %14d %14d %10d %8d\n' "$1" $(((after[0] - before[0]) * 60 / seconds)) \
    $(((after[1] - before[1]) * 60 / seconds)) $(((cpu1 - cpu0) * 60 / seconds)) "$threads"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

echo "$exe, $pages pages, hidden in the tray, nothing edited; per minute:"
printf '%-24s %14s %14s %10s %8s\n' "" "main thread" "all threads" "CPU ms" "threads"
measure "hot corners off" 0
measure "hot corners on" 15
measure "on, pointer moving" 15 moving
