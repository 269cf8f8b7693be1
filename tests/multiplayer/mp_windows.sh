# Sourced by the tests that run copies of the program under Xvfb on loopback: the tools they
# need, a work folder kept when a test fails, an X server, run-tree copies, the programs'
# start and their windows, clicks on the middles of the generated layouts' rectangles, and the
# lobby's steps to Multi16 flown by a host and a client.
# Before sourcing: run (the run tree), limit (seconds), tag (the work folder's name), and
# optionally keep (set: the files are kept and the logs printed even when the test passes).
# After sourcing, "work" is the folder and "pids" the processes the end stops.

# A network of the test's own where the system lets a user make one: its loopback hears no
# other session open on the machine (another test's, a player's) and finds the game's port free.
if [ -z "$VEXA_OWN_NET" ] && command -v unshare >/dev/null 2>&1 && command -v ip >/dev/null 2>&1 &&
  unshare -rn true 2>/dev/null; then
  VEXA_OWN_NET=1 exec unshare -rn sh -c 'ip link set lo up && exec sh "$0" "$@"' "$0" "$@"
fi
for t in Xvfb xdotool import convert compare timeout; do
  command -v $t >/dev/null 2>&1 || { echo "no $t: skipped"; exit 77; }
done
work=$(mktemp -d -t "vexa_${tag}_XXXXXX") || exit 1
pids=""
xpid=""
failed=0
# Every program started, then (after 5 s) killed; the X server last. A failed run keeps its files
# and prints the tail of each program's log.
mp_cleanup() {
  for p in $pids; do kill $p 2>/dev/null; done
  for i in $(seq 1 50); do
    alive=""
    for p in $pids; do kill -0 $p 2>/dev/null && alive="$alive $p"; done
    [ -z "$alive" ] && break
    sleep 0.1
  done
  for p in $alive; do kill -9 $p 2>/dev/null; done
  [ -n "$xpid" ] && kill $xpid 2>/dev/null
  if [ $failed -ne 0 ] || [ -n "$keep" ]; then
    for f in "$work"/*/vexa.log; do
      [ -f "$f" ] || continue
      echo "--- $f"
      grep -v "^.\{13\}info    entity \|brain of" "$f" | tail -40
    done
    # A test's own further logs (mp_more_logs, when it defines one).
    command -v mp_more_logs >/dev/null 2>&1 && mp_more_logs
    echo "the run's files are kept in $work"
  else
    rm -rf "$work"
  fi
}
trap mp_cleanup EXIT
trap 'exit 1' INT TERM
start=$(date +%s)
fail() { echo "FAIL: $*"; failed=1; exit 1; }
late() { [ $(($(date +%s) - start)) -gt "$limit" ]; }
# wait_for <file> <extended regex> <what>
wait_for() {
  until grep -Eq "$2" "$1" 2>/dev/null; do
    late && fail "$3"
    sleep 0.5
  done
}

# mp_xserver <geometry>: one X server (the first of VEXA_XVFB_DISPLAYS, else a free one), made
# the DISPLAY of what follows.
mp_xserver() {
  : > "$work/display"
  fixed=$(echo $VEXA_XVFB_DISPLAYS | cut -d' ' -f1)
  if [ -n "$fixed" ]; then
    Xvfb ":$fixed" -screen 0 "$1" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xpid=$!
    sleep 1
    echo "$fixed" > "$work/display"
  else
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
    xpid=$!
    for i in $(seq 1 100); do
      [ -s "$work/display" ] && break
      sleep 0.1
    done
  fi
  d=$(head -1 "$work/display")
  [ -n "$d" ] || fail "no X server"
  export DISPLAY=":$d"
}

# mp_copy <name> <LocalIpAddress>: a copy of the run tree without the start-up movies, bound to
# that address ("loopback": the first free 127.0.0.x), with a runtime folder of its own.
mp_copy() {
  cp -r "$run" "$work/$1" || fail "copy"
  rm -f "$work/$1"/VEXAScreen* "$work/$1/Resource/Menu/Movies/Tolan.wve" "$work/$1/Resource/Menu/Movies/intro.wve"
  sed -i "s/^LocalIpAddress=.*/LocalIpAddress=$2/" "$work/$1/sim.ibx"
  grep -q "^LocalIpAddress=$2\$" "$work/$1/sim.ibx" || fail "no LocalIpAddress in sim.ibx"
  mkdir -m 700 "$work/$1.runtime"
}

# mp_launch <name> <switches>: the program of that copy; its process id in <name>.pid.
mp_launch() {
  (cd "$work/$1" && XDG_RUNTIME_DIR="$work/$1.runtime" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 \
    VEXA_PROFILE=desktop exec ./vexa $2 > "$work/$1.out" 2>&1) &
  echo $! > "$work/$1.pid"
  pids="$pids $!"
}

# mp_window <name>: the program's main window, once it shows.
mp_window() {
  for i in $(seq 1 120); do
    w=$(xdotool search --onlyvisible --pid "$(cat "$work/$1.pid")" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.5
  done
}

# mp_place <window> <x>: the window at (x, 0); a window that centres itself after it shows is
# moved again.
mp_place() {
  for i in $(seq 1 20); do
    xdotool windowmove "$1" "$2" 0
    sleep 0.5
    xdotool getwindowgeometry "$1" | grep -q "Position: $2,0 " && return
  done
  fail "the window $1 does not stay at $2,0"
}

# mp_middle <layout> <section> [dx dy]: the middle of [section] rect=l,t,r,b of a generated
# layout, plus an offset.
mp_middle() {
  sed -n "/^\[$2\]/,/^\[/p" "$run/Resource/Menu/Dat/$1.ini" | grep -m1 '^rect=' | cut -d= -f2 |
    awk -F, -v dx="${3:-0}" -v dy="${4:-0}" '{ print int(($1 + $3) / 2) + dx, int(($2 + $4) / 2) + dy }'
}

# mp_click <window> <layout> <section> [dx dy]
mp_click() {
  p=$(mp_middle "$2" "$3" "$4" "$5")
  [ -n "$p" ] || fail "no rectangle $2 $3"
  xdotool mousemove --window "$1" $p sleep 0.15 mousedown 1 sleep 0.1 mouseup 1 sleep 0.3
}

# mp_shot <window> <name>: the window's picture as <name>.png.
mp_shot() { import -window "$1" png24:"$work/$2.png" 2>/dev/null; }

# mp_pixels <name> <geometry> <fx test>: how many pixels of that part of a picture pass the test.
mp_pixels() {
  convert "$work/$1.png" -crop "$2" +repage -fx "$3 ? 1 : 0" -format "%[fx:int(mean * w * h + 0.5)]" info:
}

# Pixels of the panel's MFD green in the lower third of a picture.
mp_panel_green() { mp_pixels "$1" 800x200+0+400 "g > 0.45 && r < 0.25 && b < 0.25"; }

# mp_fly_multi16: a host ("vexa /h /nFriday") and a client ("vexa /j<the host's address>"), side
# by side on one X server; the host starts the lobby, opens the special missions, picks Multi16
# and plays Blue, the client plays Red, and both flights start. Sets hw and cw (the windows).
mp_fly_multi16() {
  mp_xserver 1640x620x24
  mp_copy host loopback
  mp_copy client loopback
  mp_launch host "/h /nFriday"
  wait_for "$work/host/vexa.log" "CommTnet: local address 127\.0\.0\.[0-9]+ " "the host took no loopback address"
  addr=$(sed -n 's/.*CommTnet: local address \(127\.0\.0\.[0-9]*\) .*/\1/p' "$work/host/vexa.log" | head -1)
  mp_launch client "/j$addr"
  hw=$(mp_window host)
  cw=$(mp_window client)
  [ -n "$hw" ] && [ -n "$cw" ] || fail "a main window did not open"
  wait_for "$work/client/vexa.log" "Number of Players = 2" "the client did not join"
  mp_place "$hw" 0
  mp_place "$cw" 820
  grep -q "CommTnet: local address $addr " "$work/client/vexa.log" && fail "both copies took $addr"
  sleep 2
  # The chat window opened over each window's top left with the second player: each minimises
  # it (its "_" button), as it covers the lists the host picks from.
  for w in "$hw" "$cw"; do
    xdotool mousemove --window "$w" 291 10 sleep 0.15 mousedown 1 sleep 0.1 mouseup 1 sleep 0.3
  done
  # The special missions are the banner's first multiplayer button; Multi16 is the second row.
  mp_click "$hw" screenMPConn StartButton
  sleep 3
  mp_click "$hw" navigate button9 0 536
  sleep 3
  mp_click "$hw" ScreenSpecial SpecialList 0 -161
  sleep 2
  mp_click "$hw" ScreenSpecial PlayVEXAButton
  sleep 2
  mp_click "$cw" ScreenSpecial PlayEnemyButton
  for k in host client; do wait_for "$work/$k/vexa.log" "multiplayer: flight started" "the $k's flight did not start"; done
}
