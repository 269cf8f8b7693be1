#!/bin/sh
# The program and fifteen headless players fly Multi16 together on loopback: the program hosts
# ("vexa /h /nMp16", in a window of its own X server), fifteen nodes join it, and once all are in
# it starts the lobby, picks Multi16 on the special missions' screen and plays Blue; the nodes take
# their sides and seats and fly orbits. The program must name its own jet and the fifteen others'
# copies, and after 60 s of flight show its cockpit with the picture moving and those copies'
# poses still reaching it.
# Usage: mp16_with_program.sh <vexa_mpnode> <run tree> [seconds]
node="$1"
run="$2"
limit="${3:-280}"
tag=mp16p
. "$(dirname "$0")/mp_windows.sh"
net=${VEXA_MP16_NET:-127.0.$((150 + $$ % 50))}
nodes=""
mp_more_logs() { for k in 2 3; do echo "--- node $k"; tail -5 "$work/n$k.log"; done; }

mp_xserver 1024x768x24
cp -r "$run" "$work/nodes" || fail "copy"
rm -f "$work/nodes/vexa"
mp_copy prog $net.1

mp_launch prog "/h /nMp16"
log="$work/prog/vexa.log"
wait_for "$log" "CommTnet: local address $net.1" "the program did not host on $net.1"
w=$(mp_window prog)
[ -n "$w" ] || fail "the program's window did not open"
common="--root $work/nodes --players 16 --minutes 3 --fly orbit:6000"
for k in $(seq 2 16); do
  side=Blue
  [ $((k % 2)) -eq 0 ] && side=Green
  "$node" --bind $net.$k --join $net.1 --name "Pilot$k" --side $side $common > "$work/n$k.log" 2> "$work/e$k.log" &
  pids="$pids $!"
  nodes="$nodes $!"
  sleep 0.3
done
# The transport's index 15 is player 16: the last of them is in. Their names follow.
wait_for "$log" "AddPlayer\(15\)" "not all fifteen nodes joined the program"
sleep 5

click() { mp_click "$w" "$@"; }
# The chat window (over the top left with the second player) minimised; the lobby started; the
# special missions (the banner's first multiplayer button), Multi16 (the second row), Blue.
xdotool mousemove --window "$w" 291 10 sleep 0.15 mousedown 1 sleep 0.1 mouseup 1 sleep 0.3
click screenMPConn StartButton
sleep 3
click navigate button9 0 536
sleep 3
click ScreenSpecial SpecialList 0 -161
sleep 2
click ScreenSpecial PlayVEXAButton
wait_for "$log" "multiplayer: flight started" "the program's flight did not start"
grep -q "multiplayer: own aircraft " "$log" || fail "the program flies no aircraft of its own"
copies=$(grep -c "multiplayer: player [0-9]* (Pilot[0-9]*) flies .*, a copy driven by player" "$log")
[ "$copies" = 15 ] || fail "the program has $copies copies of the nodes' jets, not 15"
for k in $(seq 2 16); do
  wait_for "$work/n$k.log" "^flight started" "node $k's flight did not start"
done
# Sixty seconds of flight: the poses the program logs every 10 s still hold all sixteen jets, its
# window shows the cockpit's panel and a moving picture.
wait_for "$log" "multiplayer: t=[0-9]+ .* \(own\)" "the program logs no poses"
t0=$(sed -n 's/.*multiplayer: t=\([0-9]*\) .* (own).*/\1/p' "$log" | head -1)
t60=$((t0 + 60))
wait_for "$log" "multiplayer: t=$t60 .* \(own\)" "the program's flight did not reach 60 s"
sleep 1
seen=$(grep -c "multiplayer: t=$t60 " "$log")
[ "$seen" = 16 ] || fail "at $t60 s the program logs $seen jets, not 16"
import -window "$w" png24:"$work/a.png" 2>/dev/null || fail "no picture of the program's window"
sleep 2
import -window "$w" png24:"$work/b.png" 2>/dev/null || fail "no picture of the program's window"
green=$(convert "$work/a.png" -crop 800x200+0+400 -fx "g > 0.45 && r < 0.25 && b < 0.25 ? 1 : 0" -format "%[fx:int(mean * w * h)]" info:)
# A frozen block of sky has none of the panel's green; how much of it the three displays show
# varies with their pages (some 2,000 pixels with the start's autopilot on and a bare tactical page).
[ "${green:-0}" -gt 1000 ] || fail "the program's window shows no cockpit panel ($green green pixels); see $work/a.png"
moved=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1)
[ "${moved:-0}" -gt 200 ] 2>/dev/null || fail "the program's picture stands still ($moved pixels changed)"
for p in $nodes; do
  kill -0 $p 2>/dev/null || fail "a node ended during the flight (process $p)"
done
exit 0
