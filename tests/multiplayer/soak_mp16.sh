#!/bin/sh
# The sixteen-node flight of mp16_session held longer (default 30 minutes): its checks, the
# resident memory of the host and of node 2 after minute 2 of the flight and at its end (growth
# at most 5 %), and every node's processor share and bytes per second over the flight.
#   soak_mp16.sh <vexa_mpnode> <run tree> [flight seconds]
node="$1"
tree="$2"
secs="${3:-1800}"
work=$(mktemp -d -t vexa_soak_XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
here=$(dirname "$0")
# A sanitized build holds freed memory in quarantine (up to 256 MB by default), which the
# resident size would count as growth.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"
VEXA_MP16_NET=127.0.$((200 + $$ % 50)) VEXA_MP16_PIDS="$work/pids" \
  sh "$here/mp16_session.sh" "$node" "$tree" "$secs" "$work/figures" > "$work/session.log" 2>&1 & session=$!
for i in $(seq 1 120); do [ -s "$work/pids" ] && break; sleep 1; done
read host two < "$work/pids"
rss() { awk '/^VmRSS/ { print $2 }' /proc/$1/status 2>/dev/null; }
# The lobby and loading take well under a minute: minute 2 of the flight, then the last
# sample before its end.
sleep 150
h0=$(rss $host); c0=$(rss $two)
sleep $((secs - 150 > 10 ? secs - 150 : 1))
h1=$(rss $host); c1=$(rss $two)
rc=0
wait $session || rc=1
cat "$work/session.log"
sort -t= -k2 -n "$work/figures" 2>/dev/null
awk -v h0="$h0" -v h1="$h1" -v c0="$c0" -v c1="$c1" 'BEGIN {
  if (h0 == "" || h1 == "" || c0 == "" || c1 == "") { print "no memory samples"; exit 1 }
  gh = (h1 - h0) * 100.0 / h0; gc = (c1 - c0) * 100.0 / c0;
  printf "host RSS %d -> %d kB (%+.1f %%), node 2 RSS %d -> %d kB (%+.1f %%); goal <= 5 %%\n", h0, h1, gh, c0, c1, gc;
  exit (gh > 5 || gc > 5) }' || rc=1
exit $rc
