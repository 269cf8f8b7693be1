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
tag=mpflight
. "$(dirname "$0")/mp_windows.sh"
# The heading of <aircraft> in the pose line of flight second <t> of <name>'s log.
heading() {
  grep -E "multiplayer: t=$3 $2 of player" "$work/$1/vexa.log" | head -1 | sed -n 's/.* heading \(-\{0,1\}[0-9.]*\) .*/\1/p'
}

mp_fly_multi16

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
# Each program writes its own pose lines on its own frames: on a loaded machine the client's
# line of a second comes some frames after the host's.
for side in "host Viper1" "client Mamba1"; do
  set -- $side
  for t in $((t20 - 10)) $t20; do
    wait_for "$work/$1/vexa.log" "multiplayer: t=$t $2 of player" "the $1 logged no pose of its $2 at $t s"
    p=$(grep -E "multiplayer: t=$t $2 of player" "$work/$1/vexa.log" | head -1 | sed -n 's/.* pitch \(-\{0,1\}[0-9.]*\) .*/\1/p')
    awk -v p="$p" 'BEGIN { exit !(p != "" && p > -6 && p < 6) }' || fail "the $1's $2 is not flying level at $t s (pitch $p)"
  done
done
# Both windows show the cockpit: the panel drawn and the picture moving.
for side in "host $hw" "client $cw"; do
  set -- $side
  mp_shot "$2" "$1_a" || fail "no picture of the $1's window"
  sleep 2
  mp_shot "$2" "$1_b" || fail "no picture of the $1's window"
  green=$(mp_panel_green "$1_a")
  # A frozen block of sky has none of the panel's green; how much of it the displays show
  # varies with their pages.
  [ "${green:-0}" -gt 1000 ] || fail "the $1's window shows no cockpit panel ($green green pixels); see $work/$1_a.png"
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
