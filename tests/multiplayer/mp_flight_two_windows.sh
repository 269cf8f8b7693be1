#!/bin/sh
# Two copies of the program fly Multi16 together: two run folders, two runtime folders, one X
# server with the two windows side by side, and one setting in each sim.ibx
# ([Communication] LocalIpAddress=loopback). The host starts as "vexa /h /nFriday", the client
# as "vexa /j<the host's address>"; the host starts the lobby, opens the special missions, picks
# Multi16 and plays Blue, the client plays Red. Then, from the flight's start:
# - each program's log names its own aircraft and the other player's copy;
# - after 20 s each window shows the cockpit (its panel drawn, its picture moving);
# - a missile the host fires at the client's jet damages it on both machines, and a key held in
#   the host's window rolls his jet into a turn that the client's copy follows (the seats' poses
#   each program logs every 10 s of flight);
# - the client's window closes: the host's message lines say so and the host flies on.
# Usage: mp_flight_two_windows.sh <run tree> [seconds]
run="$1"
limit="${2:-240}"
for t in Xvfb xdotool import convert timeout; do
  command -v $t >/dev/null 2>&1 || { echo "no $t: skipped"; exit 77; }
done
work=$(mktemp -d -t vexa_mpflight_XXXXXX) || exit 1
pids=""
xpid=""
failed=0
cleanup() {
  for p in $pids; do kill $p 2>/dev/null; done
  for i in $(seq 1 50); do
    alive=""
    for p in $pids; do kill -0 $p 2>/dev/null && alive="$alive $p"; done
    [ -z "$alive" ] && break
    sleep 0.1
  done
  for p in $alive; do kill -9 $p 2>/dev/null; done
  [ -n "$xpid" ] && kill $xpid 2>/dev/null
  if [ $failed -ne 0 ]; then
    for k in host client; do echo "--- $k log"; grep -v "^.\{13\}info    entity \|brain of" "$work/$k/vexa.log" 2>/dev/null | tail -40; done
    echo "the run's files are kept in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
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

# One X server for both windows (VEXA_XVFB_DISPLAYS names its number, else a free one).
: > "$work/display"
fixed=$(echo $VEXA_XVFB_DISPLAYS | cut -d' ' -f1)
if [ -n "$fixed" ]; then
  Xvfb ":$fixed" -screen 0 1640x620x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
  xpid=$!
  sleep 1
  echo "$fixed" > "$work/display"
else
  Xvfb -displayfd 3 -screen 0 1640x620x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
  xpid=$!
  for i in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
fi
d=$(head -1 "$work/display")
[ -n "$d" ] || fail "no X server"
export DISPLAY=":$d"

# A copy of the run tree without the start-up movies, taking the first free loopback address.
copy() {
  cp -r "$run" "$work/$1" || fail "copy"
  rm -f "$work/$1"/VEXAScreen* "$work/$1/Resource/Menu/Movies/Tolan.wve" "$work/$1/Resource/Menu/Movies/intro.wve"
  sed -i "s/^LocalIpAddress=.*/LocalIpAddress=loopback/" "$work/$1/sim.ibx"
  grep -q "^LocalIpAddress=loopback\$" "$work/$1/sim.ibx" || fail "no LocalIpAddress in sim.ibx"
  mkdir -m 700 "$work/$1.runtime"
}
# launch <name> <switches>: its process id in <name>.pid.
launch() {
  (cd "$work/$1" && XDG_RUNTIME_DIR="$work/$1.runtime" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 \
    VEXA_PROFILE=desktop exec ./vexa $2 > "$work/$1.out" 2>&1) &
  echo $! > "$work/$1.pid"
  pids="$pids $!"
}
window() {
  for i in $(seq 1 120); do
    w=$(xdotool search --onlyvisible --pid "$(cat "$work/$1.pid")" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.5
  done
}
# The middle of [section] rect=l,t,r,b of a generated layout, plus an offset.
middle() {
  sed -n "/^\[$2\]/,/^\[/p" "$work/host/Resource/Menu/Dat/$1.ini" | grep -m1 '^rect=' | cut -d= -f2 |
    awk -F, -v dx="${3:-0}" -v dy="${4:-0}" '{ print int(($1 + $3) / 2) + dx, int(($2 + $4) / 2) + dy }'
}
# click <window> <layout> <section> [dx dy]
click() {
  p=$(middle "$2" "$3" "$4" "$5")
  [ -n "$p" ] || fail "no rectangle $2 $3"
  xdotool mousemove --window "$1" $p sleep 0.15 mousedown 1 sleep 0.1 mouseup 1 sleep 0.3
}
# shot <window> <name>: the window's picture as <name>.png.
shot() { import -window "$1" png24:"$work/$2.png" 2>/dev/null; }
# Pixels of the panel's MFD green in the lower third of a picture.
panel_green() {
  convert "$work/$1.png" -crop 800x200+0+400 -fx "g > 0.45 && r < 0.25 && b < 0.25 ? 1 : 0" -format "%[fx:int(mean * w * h)]" info:
}
# The heading of <aircraft> in the pose line of flight second <t> of <name>'s log.
heading() {
  grep -E "multiplayer: t=$3 $2 of player" "$work/$1/vexa.log" | head -1 | sed -n 's/.* heading \(-\{0,1\}[0-9.]*\) .*/\1/p'
}

copy host
copy client
launch host "/h /nFriday"
wait_for "$work/host/vexa.log" "CommTnet: local address 127\.0\.0\.[0-9]+ " "the host took no loopback address"
addr=$(sed -n 's/.*CommTnet: local address \(127\.0\.0\.[0-9]*\) .*/\1/p' "$work/host/vexa.log" | head -1)
launch client "/j$addr"
hw=$(window host)
cw=$(window client)
[ -n "$hw" ] && [ -n "$cw" ] || fail "a main window did not open"
wait_for "$work/client/vexa.log" "Number of Players = 2" "the client did not join"
# Side by side; a window that centres itself after it shows is moved again.
place() {
  for i in $(seq 1 20); do
    xdotool windowmove "$1" "$2" 0
    sleep 0.5
    xdotool getwindowgeometry "$1" | grep -q "Position: $2,0 " && return
  done
  fail "the window $1 does not stay at $2,0"
}
place "$hw" 0
place "$cw" 820
grep -q "CommTnet: local address $addr " "$work/client/vexa.log" && fail "both copies took $addr"
sleep 2
# The chat window opened over each window's top left with the second player: each minimises it
# (its "_" button), as it covers the lists the host picks from.
for w in "$hw" "$cw"; do
  xdotool mousemove --window "$w" 291 10 sleep 0.15 mousedown 1 sleep 0.1 mouseup 1 sleep 0.3
done

# The host starts the lobby, opens the special missions (the banner's first multiplayer button),
# picks Multi16 (the second row) and plays Blue; the client plays Red.
click "$hw" screenMPConn StartButton
sleep 3
click "$hw" navigate button9 0 536
sleep 3
click "$hw" ScreenSpecial SpecialList 0 -161
sleep 2
click "$hw" ScreenSpecial PlayVEXAButton
sleep 2
click "$cw" ScreenSpecial PlayEnemyButton
for k in host client; do wait_for "$work/$k/vexa.log" "multiplayer: flight started" "the $k's flight did not start"; done

# Each flies his own seat's jet and has the other's as a copy driven by its master.
grep -q "multiplayer: own aircraft Viper1:" "$work/host/vexa.log" || fail "the host does not fly Viper1"
grep -q "multiplayer: player 2 (Demo2) flies Mamba1, a copy driven by player 2" "$work/host/vexa.log" ||
  fail "the host has no copy of the client's Mamba1 (or the second Demo is not Demo2)"
grep -q "multiplayer: own aircraft Mamba1:" "$work/client/vexa.log" || fail "the client does not fly Mamba1"
grep -q "multiplayer: player 1 (Demo) flies Viper1, a copy driven by player 1" "$work/client/vexa.log" ||
  fail "the client has no copy of the host's Viper1"

# The first pose line's time is the flight's start.
wait_for "$work/host/vexa.log" "multiplayer: t=[0-9]+ Viper1 of player 1 \(own\)" "the host logs no poses"
t0=$(sed -n 's/.*multiplayer: t=\([0-9]*\) Viper1 of player 1 (own).*/\1/p' "$work/host/vexa.log" | head -1)
t20=$(( (t0 / 10 + 2) * 10 ))
wait_for "$work/host/vexa.log" "multiplayer: t=$t20 Viper1" "the host's flight did not reach 20 s"
# Hands off, each jet flew its first 20 s level: it started trimmed, as a single player's does.
for side in "host Viper1" "client Mamba1"; do
  set -- $side
  for t in $((t20 - 10)) $t20; do
    p=$(grep -E "multiplayer: t=$t $2 of player" "$work/$1/vexa.log" | head -1 | sed -n 's/.* pitch \(-\{0,1\}[0-9.]*\) .*/\1/p')
    awk -v p="$p" 'BEGIN { exit !(p != "" && p > -6 && p < 6) }' || fail "the $1's $2 is not flying level at $t s (pitch $p)"
  done
done
# Both windows show the cockpit: the panel drawn and the picture moving.
for side in "host $hw" "client $cw"; do
  set -- $side
  shot "$2" "$1_a" || fail "no picture of the $1's window"
  sleep 2
  shot "$2" "$1_b" || fail "no picture of the $1's window"
  green=$(panel_green "$1_a")
  [ "${green:-0}" -gt 2000 ] || fail "the $1's window shows no cockpit panel ($green green pixels); see $work/$1_a.png"
  moved=$(compare -metric AE "$work/$1_a.png" "$work/$1_b.png" null: 2>&1 | cut -d' ' -f1)
  [ "${moved:-0}" -gt 200 ] 2>/dev/null || fail "the $1's picture stands still ($moved pixels changed)"
done

# The host fires the selected missile at the radar's target, the client's jet ahead; Left held
# in the host's window rolls his jet into a turn. 30 s later the missile has damaged the
# client's jet on both machines, and the client's copy of the host's jet has turned with it.
before=$(heading host Viper1 $t20)
xdotool windowfocus --sync "$hw" key space sleep 1 keydown Left sleep 2 keyup Left
t50=$((t20 + 30))
for k in host client; do wait_for "$work/$k/vexa.log" "multiplayer: t=$t50 Viper1" "the $k's flight did not reach 50 s"; done
own=$(heading host Viper1 $t50)
copied=$(heading client Viper1 $t50)
echo "Viper1 heading at $t20: $before; at $t50 on the host $own, its copy on the client $copied"
awk -v b="$before" -v o="$own" -v c="$copied" 'function d(x, y) { x = x - y; while (x > 180) x -= 360; while (x < -180) x += 360; return x < 0 ? -x : x }
  BEGIN { exit !(d(o, b) > 8 && d(c, o) < 10) }' || fail "the turn did not reach the copy (host $before -> $own, client's copy $copied)"
for k in host client; do
  hit=$(grep -E "multiplayer: t=$t50 Mamba1 of player" "$work/$k/vexa.log" | head -1)
  echo "$k: $hit"
  echo "$hit" | awk '{ for (i = 1; i <= NF; i++) { if ($i == "life") l = $(i + 1) + 0; if ($i == "damage") d = $(i + 1) + 0 } }
    END { exit !(d > 0 || l != 1) }' || fail "the missile did not damage the client's jet on the $k"
done

# The client's window goes (its connection to the X server closed, as a window manager's kill
# would): the host's message lines tell it, and the host flies on.
xdotool windowkill "$cw"
sleep 5
kill -9 "$(cat "$work/client.pid")" 2>/dev/null
wait_for "$work/host/vexa.log" "multiplayer: Demo2 left the game" "the host did not tell of the client's departure"
t70=$((t50 + 20))
wait_for "$work/host/vexa.log" "multiplayer: t=$t70 Viper1 of player 1 \(own\)" "the host did not fly on"
kill -0 "$(cat "$work/host.pid")" 2>/dev/null || fail "the host ended"
exit 0
