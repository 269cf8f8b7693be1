# The soak's flight dumps (d<k>.txt, d1.txt the host's; a killed node's dump ends at its last
# whole mark): at every minute mark (every `step` seconds with -v step=S), but the host's last, every node that holds the mark must have the host's
# aircraft, seats, players, masters, control and life status and scores, its poses within
# `bound` metres of the master's own dump, its heading and pitch within the limits of
# mp16_check.awk. After the hostile node's first forgery (-v hostileAt=T, simulation seconds;
# -v hostile=K its node) no score reaches the forged 99 kills, no aircraft stands at the forged
# pose (1000, 1000) or holds a pose no aircraft can have, and every seat the hostile node does
# not hold keeps its player and master unless its player left (-v left="p1 p2 ..." players).
# Prints "agreement ..." and "poses ..." and "hostile ..." lines; exits 1 on a fault.
#   awk -v bound=100 -v hostileAt=T -v hostile=16 -v left="..." -f soak_check.awk d1.txt ... d16.txt
function node(file) { sub(/.*\/d/, "", file); sub(/\.txt$/, "", file); return file + 0 }
function field(name,   i) { for (i = 2; i <= NF; ++i) if (index($i, name "=") == 1) return substr($i, length(name) + 2); return "" }
function fail(kind, text) { faults[kind]++; if (++errors <= 40) print "  " text }
function angle(a, b,   d) { d = a - b; while (d > 180) d -= 360; while (d < -180) d += 360; return d < 0 ? -d : d }
BEGIN { n = split(left, gone, " "); for (i = 1; i <= n; ++i) departed[gone[i]] = 1 }
$1 ~ /^t=[0-9]+$/ {
    k = node(FILENAME); t = substr($1, 3) + 0
    nodes[k] = 1
    if ($2 ~ /^self=/) { self[k] = field("self"); wall[k, t] = field("wall"); have[t] = have[t] " " k; next }
    if ($2 ~ /^aircraft=/) {
        id = field("id")
        for (c = split("aircraft seat player master control life x y z hdg pitch", names, " "); c > 0; --c)
            v[k, t, id, names[c]] = field(names[c])
        if (k == 1) { ids[t] = ids[t] " " id; count1[t]++ }
        count[k, t]++
        if (k == 1 && hostileAt != "" && t >= hostileAt + 0) {
            x = field("x") + 0; y = field("y") + 0
            if ($0 ~ /=(-?nan|-?inf)/) fail("hostile", "t=" t " " field("aircraft") ": a pose no aircraft can have: " $0)
            if ((x - 1000) ^ 2 + (y - 1000) ^ 2 < 200 ^ 2) fail("hostile", "t=" t " " field("aircraft") " at the forged pose")
        }
        next
    }
    if ($2 == "score") {
        p = field("player"); score[k, t, p] = field("kills") "/" field("deaths")
        if (k == 1) players[t] = players[t] " " p
        if (k == 1 && field("kills") + 0 >= 99) fail("hostile", "t=" t " player " p " holds the forged score " field("kills"))
    }
}
END {
    for (k in nodes) if (!(k in self)) fail("agreement", "node " k " dumped no flight")
    for (k in nodes) byPlayer[self[k]] = k
    common = 0; worst = 0; compared = 0
    # The host's last mark is the end of the game: the copies stop hearing from their masters.
    final = -1
    for (t in have) if (index(have[t] " ", " 1 ") && t + 0 > final) final = t + 0
    for (t in have) {
        if (t % (step ? step : 60) != 0 || t + 0 >= final) continue
        m1 = split(have[t], here, " ")
        if (index(have[t] " ", " 1 ") == 0) continue
        ++common
        n = split(ids[t], list, " ")
        for (i = 1; i <= n; ++i) {
            id = list[i]
            m = byPlayer[v[1, t, id, "master"]]
            for (j = 1; j <= m1; ++j) {
                k = here[j]
                if (!((k, t, id, "seat") in v)) { fail("agreement", "t=" t " node " k " has no " v[1, t, id, "aircraft"]); continue }
                split("seat player master control life", same, " ")
                for (s = 1; s <= 5; ++s)
                    if (v[k, t, id, same[s]] != v[1, t, id, same[s]])
                        fail("agreement", "t=" t " node " k " " v[1, t, id, "aircraft"] ": " same[s] " " v[k, t, id, same[s]] ", the host's " v[1, t, id, same[s]])
                if (m == "" || !((m, t, id, "x") in v) || k == m) continue
                dx = v[k, t, id, "x"] - v[m, t, id, "x"]; dy = v[k, t, id, "y"] - v[m, t, id, "y"]; dz = v[k, t, id, "z"] - v[m, t, id, "z"]
                d = sqrt(dx * dx + dy * dy + dz * dz)
                ++compared
                within1 += d <= 1
                if (d > worst) worst = d
                if (d > bound) fail("poses", "t=" t " node " k " " v[1, t, id, "aircraft"] ": " int(d) " m from its master's pose")
                hdgLimit = angle(v[m, t, id, "hdg"], 180) <= 15 ? 9 : 5
                if (angle(v[k, t, id, "hdg"], v[m, t, id, "hdg"]) > hdgLimit || angle(v[k, t, id, "pitch"], v[m, t, id, "pitch"]) > 6)
                    fail("poses", "t=" t " node " k " " v[1, t, id, "aircraft"] ": heading/pitch " v[k, t, id, "hdg"] "/" v[k, t, id, "pitch"] ", the master's " v[m, t, id, "hdg"] "/" v[m, t, id, "pitch"])
            }
        }
        for (j = 1; j <= m1; ++j) {
            k = here[j]
            if (k == 1) continue
            if (count[k, t] != count1[t]) fail("agreement", "t=" t " node " k ": " count[k, t] " aircraft, the host " count1[t])
            np = split(players[t], plist, " ")
            for (i = 1; i <= np; ++i)
                if (score[k, t, plist[i]] != score[1, t, plist[i]])
                    fail("agreement", "t=" t " node " k " player " plist[i] ": score " score[k, t, plist[i]] ", the host's " score[1, t, plist[i]])
        }
    }
    # The seats the hostile node does not hold: as before its first forgery, but for players who left.
    if (hostileAt != "") {
        before = -1; last = -1
        for (t in have) if (index(have[t] " ", " 1 ")) {
            if (t + 0 < hostileAt + 0 && t + 0 > before) before = t + 0
            if (t + 0 > last) last = t + 0
        }
        if (before >= 0) {
            n = split(ids[before], list, " ")
            for (i = 1; i <= n; ++i) {
                id = list[i]; p = v[1, before, id, "player"]
                if (p == self[hostile] || p in departed || p == 0) continue
                if (v[1, last, id, "player"] != p || v[1, last, id, "master"] != v[1, before, id, "master"])
                    fail("hostile", v[1, before, id, "aircraft"] ": player/master " p "/" v[1, before, id, "master"] " at t=" before ", " v[1, last, id, "player"] "/" v[1, last, id, "master"] " at t=" last)
                ++kept
            }
        }
        printf "hostile: after its first forgery no forged score, pose or seat took hold: %d seats kept their player and master from t=%d to t=%d, %d faults %s\n", kept, before, last, faults["hostile"], faults["hostile"] ? "FAILED" : "held"
    }
    printf "agreement: %d marks, every node holding a mark compared with the host's dump: %d faults %s\n", common, faults["agreement"], (faults["agreement"] || common < 1) ? "FAILED" : "held"
    printf "poses: %d copies compared at the same marks, the largest %.1f m from its master's pose, %d within 1 m (goal 1 m; bound %d m): %d faults %s\n", compared, worst, within1, bound, faults["poses"], faults["poses"] ? "FAILED" : "held"
    exit errors > 0
}
