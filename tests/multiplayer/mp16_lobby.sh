#!/bin/sh
# Sixteen game nodes on 127.0.N.1..16, N chosen by the run (apart from other loopback tests and
# from the connections a run a moment ago left waiting): the host and fifteen joiners. Players 2 and 3 both
# call themselves "Viper"; eight choose Blue and eight Green under limits of 8; the host
# launches, selects the mission once every side is granted, and everyone starts together.
# Node 16 sends forgeries during the flight. Every node must start, end with the same player
# list (names and sides), and exit 0.
#   mp16_lobby.sh <vexa_mpnode> <run tree> [flight seconds]
node="$1"
tree="$2"
secs="${3:-30}"
work=$(mktemp -d -t vexa_mp16_XXXXXX) || exit 1
net=127.0.$((100 + $$ % 50))
pids=""
trap 'for p in $pids; do kill $p 2>/dev/null; done; rm -rf "$work"' EXIT
cp -r "$tree" "$work/run" && rm -f "$work/run/vexa" || exit 1
minutes=$(awk "BEGIN { print $secs / 60 }")
hostile=$(awk "BEGIN { print $secs / 120 }")
"$node" --bind $net.1 --host Mp16 --root "$work/run" --name Lead --side Blue --players 16 --minutes "$minutes" \
  --dump "$work/d1.txt" > "$work/n1.log" 2> "$work/e1.log" & pids="$pids $!"
# The joiners come once the host is listening (a loaded machine starts it slowly).
for i in $(seq 1 300); do
  grep -q "^hosting" "$work/n1.log" 2>/dev/null && break
  sleep 0.1
done
# Players 2 and 3 join first, in that order; the rest after them.
for k in $(seq 2 16); do
  [ $k -le 4 ] && sleep 0.4
  name="Pilot$k"; [ $k -le 3 ] && name=Viper
  side=Blue; [ $((k % 2)) -eq 0 ] && side=Green
  extra=""; [ $k -eq 16 ] && extra="--hostile $hostile"
  "$node" --bind $net.$k --join $net.1 --root "$work/run" --name $name --side $side --players 16 --minutes "$minutes" \
    --dump "$work/d$k.txt" $extra > "$work/n$k.log" 2> "$work/e$k.log" & pids="$pids $!"
done
rc=0
for p in $pids; do wait $p || { echo "a node exited with $?"; rc=1; }; done
pids=""
for k in $(seq 1 16); do
  grep -qx "flight started" "$work/n$k.log" || { echo "node $k did not start its flight"; rc=1; }
done
grep -qx "forgeries sent" "$work/n16.log" || { echo "node 16 sent no forgeries"; rc=1; }
# The last player list of each node (the host's taken at the end of the flight).
last() { grep "^t=end player=" "$work/d$1.txt" | cut -d' ' -f2-; }
last 1 > "$work/host.txt"
# The first "Viper" keeps the name, the second gets his player number (2 and 3 unless the
# machine's load changed the join order).
[ "$(grep -c ' name=Viper ' "$work/host.txt")" = 1 ] || { echo "not one Viper"; rc=1; }
grep -Eq '^player=([0-9]+) name=Viper\1 ' "$work/host.txt" || { echo "no Viper with his number"; rc=1; }
[ "$(grep -c 'side=1' "$work/host.txt")" = 8 ] || { echo "Blue is not 8"; rc=1; }
[ "$(grep -c 'side=2' "$work/host.txt")" = 8 ] || { echo "Green is not 8"; rc=1; }
# Every client sees the host's list: the forgeries of node 16 changed nothing.
for k in $(seq 2 15); do
  last $k | diff -q - "$work/host.txt" > /dev/null || { echo "node $k differs:"; last $k | diff - "$work/host.txt"; rc=1; }
done
if [ $rc -ne 0 ]; then
  for k in 1 2 16; do echo "--- node $k"; cat "$work/n$k.log"; tail -5 "$work/e$k.log"; done
  kept="${TMPDIR:-/tmp}/vexa_mp16_failed_$$"
  mkdir -p "$kept" && cp "$work"/*.txt "$work"/*.log "$kept" && echo "the nodes' logs and dumps are kept in $kept"
fi
exit $rc
