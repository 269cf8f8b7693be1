#!/bin/sh
# Sixteen game nodes fly Multi16 on 127.0.N.1..16 (N chosen by the run, apart from other
# loopback tests): the host and fifteen joiners, each over a copy of the run tree. Players 2
# and 3 both call themselves "Viper"; eight choose Blue and eight Green under limits of 8; the
# host launches Multi16, every node takes a seat of its side and all start together. They
# orbit; Blue fires at Green from 30 % of the flight; node 16 sends forgeries from its middle.
# Every node must start, dump the same aircraft, seats, masters, statuses and scores as the
# host with the masters' poses, at least one missile must score a kill (the same on every
# node), and every node ends with the host's player list and exits 0.
#   mp16_session.sh <vexa_mpnode> <run tree> [flight seconds] [figures file]
# The figures file gets every node's "figures" and "frame" lines.
# VEXA_MP16_NET names the loopback /24 to use (127.0.N), VEXA_MP16_PIDS a file that gets the
# host's and node 2's process ids.
node="$1"
tree="$2"
secs="${3:-60}"
figures="$4"
work=$(mktemp -d -t vexa_mp16s_XXXXXX) || exit 1
net=${VEXA_MP16_NET:-127.0.$((150 + $$ % 50))}
pids=""
trap 'for p in $pids; do kill $p 2>/dev/null; done; rm -rf "$work"' EXIT
cp -r "$tree" "$work/run" || exit 1
rm -f "$work/run/vexa"
minutes=$(awk "BEGIN { print $secs / 60 }")
fire=$(awk "BEGIN { print $secs * 0.3 / 60 }")
hostile=$(awk "BEGIN { print $secs * 0.5 / 60 }")
common="--root $work/run --players 16 --minutes $minutes --fly orbit:6000"
"$node" --bind $net.1 --host Mp16 --name Lead --side Blue $common --fire "$fire" \
  --dump "$work/d1.txt" > "$work/n1.log" 2> "$work/e1.log" & pids="$pids $!"
for i in $(seq 1 600); do
  grep -q "^hosting" "$work/n1.log" 2>/dev/null && break
  sleep 0.1
done
# Players 2 and 3 join first, in that order; the rest after them.
for k in $(seq 2 16); do
  [ $k -le 4 ] && sleep 0.4
  name="Pilot$k"; [ $k -le 3 ] && name=Viper
  side=Blue; extra="--fire $fire"
  [ $((k % 2)) -eq 0 ] && { side=Green; extra=""; }
  [ $k -eq 16 ] && extra="--hostile $hostile"
  "$node" --bind $net.$k --join $net.1 --name $name --side $side $common \
    --dump "$work/d$k.txt" $extra > "$work/n$k.log" 2> "$work/e$k.log" & pids="$pids $!"
done
[ -n "$VEXA_MP16_PIDS" ] && echo $pids | cut -d' ' -f1,2 > "$VEXA_MP16_PIDS"
rc=0
for p in $pids; do wait $p || { echo "a node exited with $?"; rc=1; }; done
pids=""
for k in $(seq 1 16); do
  grep -qx "flight started" "$work/n$k.log" || { echo "node $k did not start its flight"; rc=1; }
done
grep -qx "forgeries sent" "$work/n16.log" || { echo "node 16 sent no forgeries"; rc=1; }
grep -q "^fired at" "$work"/n*.log || { echo "no node fired"; rc=1; }
# The closing player list: names and sides as the host has them.
last() { grep "^t=end player=" "$work/d$1.txt" | cut -d' ' -f2-; }
last 1 > "$work/host.txt"
[ "$(grep -c ' name=Viper ' "$work/host.txt")" = 1 ] || { echo "not one Viper"; rc=1; }
grep -Eq '^player=([0-9]+) name=Viper\1 ' "$work/host.txt" || { echo "no Viper with his number"; rc=1; }
[ "$(grep -c 'side=1' "$work/host.txt")" = 8 ] || { echo "Blue is not 8"; rc=1; }
[ "$(grep -c 'side=2' "$work/host.txt")" = 8 ] || { echo "Green is not 8"; rc=1; }
for k in $(seq 2 15); do
  last $k | diff -q - "$work/host.txt" > /dev/null || { echo "node $k's players differ:"; last $k | diff - "$work/host.txt"; rc=1; }
done
# Each forgery the host took is refused with a line of its log.
bad=$(sed -n 's/^figures player=\([0-9]*\) .*/\1/p' "$work/n16.log")
[ -n "$bad" ] && [ "$(grep -ac "from player $bad refused" "$work/e1.log")" -ge 10 ] ||
  { echo "the host logged no refusals of node 16's forgeries"; rc=1; }
# The flight: every 10 s mark of all nodes, all but the last of the flight.
files=""
for k in $(seq 1 16); do files="$files $work/d$k.txt"; done
awk -v nodes=16 -v marks=$((secs / 10 - 1)) -v seated=16 -v kills=1 -f "$(dirname "$0")/mp16_check.awk" $files || rc=1
if [ -n "$figures" ]; then
  grep -h -e "^figures" -e "^frame " "$work"/n*.log > "$figures"
fi
if [ $rc -ne 0 ]; then
  for k in 1 2 16; do echo "--- node $k"; cat "$work/n$k.log"; tail -n 5 "$work/e$k.log"; done
  kept="${TMPDIR:-/tmp}/vexa_mp16s_failed_$$"
  mkdir -p "$kept" && cp "$work"/*.txt "$work"/*.log "$kept" && echo "the nodes' logs and dumps are kept in $kept"
fi
exit $rc
