#!/bin/sh
# Four nodes on 127.0.0.2..5: the host, a first joiner that starts the transport game, and two
# late joiners; every node lists four players and the host's units reach all three joiners.
node="$1"
work=$(mktemp -d -t vexa_mesh_XXXXXX) || exit 1
trap 'kill $pids 2>/dev/null; rm -rf "$work"' EXIT
pids=""
"$node" --bind 127.0.0.2 --host Friday --send 3 --players 4 --seconds 9 > "$work/h.log" 2>&1 & pids="$pids $!"
sleep 0.3
"$node" --bind 127.0.0.3 --join 127.0.0.2 --seconds 8.5 > "$work/a.log" 2>&1 & pids="$pids $!"
sleep 2.5
"$node" --bind 127.0.0.4 --join 127.0.0.2 --seconds 6 > "$work/b.log" 2>&1 & pids="$pids $!"
"$node" --bind 127.0.0.5 --join 127.0.0.2 --seconds 6 > "$work/c.log" 2>&1 & pids="$pids $!"
wait
pids=""
rc=0
check() { grep -qx "$2" "$work/$1.log" || { echo "node $1 lacks: $2"; rc=1; }; }
check h "hosting VXGAME.VXA2.Friday."
check h "mesh complete: 4 players"
check a "joined as player 2 of 2"
# the two late joiners come at once: either may be third
jb=$(grep -Ex "joined as player (3 of 3|4 of 4)" "$work/b.log")
jc=$(grep -Ex "joined as player (3 of 3|4 of 4)" "$work/c.log")
if [ -z "$jb" ] || [ -z "$jc" ] || [ "$jb" = "$jc" ]; then echo "late joiners: '$jb' and '$jc'"; rc=1; fi
for n in a b c; do
  check $n "found VXGAME.VXA2.Friday."
  check $n "mesh complete: 4 players"
  for k in 1 2 3; do check $n "unit received from player 1: unit $k"; done
  # nobody but the host sent anything
  if grep -v "from player 1:" "$work/$n.log" | grep -q "unit received"; then echo "node $n: a unit from a joiner"; rc=1; fi
done
if [ $rc -ne 0 ]; then for f in h a b c; do echo "== $f"; cat "$work/$f.log"; done; fi
exit $rc
