#!/bin/sh
# The sixteen-node game of mp16_lobby held for a longer flight (default 30 minutes): the
# resident memory of the host and of node 2 after minute 2 of the flight and at its end, and
# whether either grew by more than 5 %.
#   soak_mp16.sh <vexa_mpnode> [flight seconds]
node="$1"
secs="${2:-1800}"
work=$(mktemp -d -t vexa_soak_XXXXXX) || exit 1
net=127.0.$((200 + $$ % 50))  # a /24 of loopback of this run's own
pids=""
trap 'for p in $pids; do kill $p 2>/dev/null; done; rm -rf "$work"' EXIT
minutes=$(awk "BEGIN { print $secs / 60 }")
"$node" --bind $net.1 --host Soak --name Lead --side Blue --players 16 --minutes "$minutes" \
  > "$work/n1.log" 2>/dev/null & host=$!; pids="$host"
sleep 0.5
# As in mp16_lobby: the first joiners one after another.
for k in $(seq 2 16); do
  [ $k -le 4 ] && sleep 0.4
  side=Blue; [ $((k % 2)) -eq 0 ] && side=Green
  "$node" --bind $net.$k --join $net.1 --name "Pilot$k" --side $side --players 16 --minutes "$minutes" \
    > "$work/n$k.log" 2>/dev/null & p=$!; pids="$pids $p"
  [ $k -eq 2 ] && two=$p
done
rss() { awk '/^VmRSS/ { print $2 }' /proc/$1/status 2>/dev/null; }
# The flight starts once everyone is in; minute 2 of it, then the last sample before its end.
for i in $(seq 1 120); do grep -qx "flight started" "$work/n1.log" && break; sleep 1; done
sleep 120
h0=$(rss $host); c0=$(rss $two)
sleep $((secs - 130 > 0 ? secs - 130 : 1))
h1=$(rss $host); c1=$(rss $two)
rc=0
for p in $pids; do wait $p || rc=1; done
pids=""
awk -v h0="$h0" -v h1="$h1" -v c0="$c0" -v c1="$c1" 'BEGIN {
  gh = (h1 - h0) * 100.0 / h0; gc = (c1 - c0) * 100.0 / c0;
  printf "host RSS %d -> %d kB (%+.1f %%), node 2 RSS %d -> %d kB (%+.1f %%); goal <= 5 %%\n", h0, h1, gh, c0, c1, gc;
  exit (gh > 5 || gc > 5) }' || rc=1
exit $rc
