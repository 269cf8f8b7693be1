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
for t in Xvfb xdotool import convert compare timeout; do
  command -v $t >/dev/null 2>&1 || { echo "no $t: skipped"; exit 77; }
done
work=$(mktemp -d -t vexa_mp16p_XXXXXX) || exit 1
net=${VEXA_MP16_NET:-127.0.$((150 + $$ % 50))}
pids=""
nodes=""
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
    echo "--- program log"; grep -v "^.\{13\}info    entity \|brain of" "$work/prog/vexa.log" 2>/dev/null | tail -30
    for k in 1 2; do echo "--- node $k"; tail -5 "$work/n$k.log"; done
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
wait_for() {
  until grep -Eq "$2" "$1" 2>/dev/null; do
    late && fail "$3"
    sleep 0.5
  done
}

: > "$work/display"
fixed=$(echo $VEXA_XVFB_DISPLAYS | cut -d' ' -f1)
if [ -n "$fixed" ]; then
  Xvfb ":$fixed" -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
  xpid=$!
  sleep 1
  echo "$fixed" > "$work/display"
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
  xpid=$!
  for i in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
fi
d=$(head -1 "$work/display")
[ -n "$d" ] || fail "no X server"
export DISPLAY=":$d"

cp -r "$run" "$work/nodes" || fail "copy"
rm -f "$work/nodes/vexa"
cp -r "$run" "$work/prog" || fail "copy"
rm -f "$work/prog"/VEXAScreen* "$work/prog/Resource/Menu/Movies/Tolan.wve" "$work/prog/Resource/Menu/Movies/intro.wve"
sed -i "s/^LocalIpAddress=.*/LocalIpAddress=$net.1/" "$work/prog/sim.ibx"
grep -q "^LocalIpAddress=$net.1\$" "$work/prog/sim.ibx" || fail "no LocalIpAddress in sim.ibx"
mkdir -m 700 "$work/prog.runtime"

(cd "$work/prog" && XDG_RUNTIME_DIR="$work/prog.runtime" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 \
  VEXA_PROFILE=desktop exec ./vexa /h /nMp16 > "$work/prog.out" 2>&1) &
echo $! > "$work/prog.pid"
pids="$pids $!"
log="$work/prog/vexa.log"
wait_for "$log" "CommTnet: local address $net.1" "the program did not host on $net.1"
for i in $(seq 1 120); do
  w=$(xdotool search --onlyvisible --pid "$(cat "$work/prog.pid")" 2>/dev/null | head -1)
  [ -n "$w" ] && break
  sleep 0.5
done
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

# The middle of [section] rect=l,t,r,b of a generated layout, plus an offset.
middle() {
  sed -n "/^\[$2\]/,/^\[/p" "$work/prog/Resource/Menu/Dat/$1.ini" | grep -m1 '^rect=' | cut -d= -f2 |
    awk -F, -v dx="${3:-0}" -v dy="${4:-0}" '{ print int(($1 + $3) / 2) + dx, int(($2 + $4) / 2) + dy }'
}
click() {
  p=$(middle "$1" "$2" "$3" "$4")
  [ -n "$p" ] || fail "no rectangle $1 $2"
  xdotool mousemove --window "$w" $p sleep 0.15 mousedown 1 sleep 0.1 mouseup 1 sleep 0.3
}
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
[ "${green:-0}" -gt 2000 ] || fail "the program's window shows no cockpit panel ($green green pixels); see $work/a.png"
moved=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1)
[ "${moved:-0}" -gt 200 ] 2>/dev/null || fail "the program's picture stands still ($moved pixels changed)"
for p in $nodes; do
  kill -0 $p 2>/dev/null || fail "a node ended during the flight (process $p)"
done
exit 0
