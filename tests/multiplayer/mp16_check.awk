# Compares the flight dumps of a session's nodes (files named d<k>.txt, d1.txt the host's):
# at every 10 s mark that all of them hold, every node must have the host's aircraft, seats,
# players, masters, control and life status and scores, its poses within 100 m of the master's
# own dump and its heading within 5 degrees (9 within 15 of +-180), pitch within 6 (a copy's attitude runs up to some
# 3.5 degrees behind its master's in a steady turn, its position within 50 m), and its mark
# taken within 0.5 s of the host's; with -v kills=N the scores hold at least N kills (and as
# many losses) at some mark.
#   awk -v nodes=16 -v marks=4 -v seated=16 [-v kills=1] -f mp16_check.awk d1.txt ... d16.txt
function node(file) { sub(/.*\/d/, "", file); sub(/\.txt$/, "", file); return file + 0 }
function field(name,   i) { for (i = 2; i <= NF; ++i) if (index($i, name "=") == 1) return substr($i, length(name) + 2); return "" }
function fail(text) { if (++errors <= 30) print text }
function angle(a, b,   d) { d = a - b; while (d > 180) d -= 360; while (d < -180) d += 360; return d < 0 ? -d : d }
$1 ~ /^t=[0-9]+$/ {
    k = node(FILENAME); t = substr($1, 3) + 0
    if ($2 ~ /^self=/) { self[k] = field("self"); wall[k, t] = field("wall"); have[t]++; next }
    if ($2 ~ /^aircraft=/) {
        id = field("id")
        for (n = split("aircraft seat player master control life x y z hdg pitch", names, " "); n > 0; --n)
            v[k, t, id, names[n]] = field(names[n])
        if (k == 1) { ids[t] = ids[t] " " id; count1[t]++ }
        count[k, t]++
        next
    }
    if ($2 == "score") { p = field("player"); score[k, t, p] = field("kills") "/" field("deaths"); if (k == 1) players[t] = players[t] " " p }
}
END {
    for (k = 1; k <= nodes; ++k) if (!(k in self)) fail("node " k " dumped no flight")
    for (k = 1; k <= nodes; ++k) byPlayer[self[k]] = k
    common = 0
    for (t in have) {
        if (have[t] != nodes) continue
        ++common
        n = split(ids[t], list, " ")
        held = 0
        for (i = 1; i <= n; ++i) {
            id = list[i]
            if (v[1, t, id, "player"] != 0) ++held
            if (v[1, t, id, "player"] != 0 && v[1, t, id, "master"] != v[1, t, id, "player"])
                fail("t=" t " " v[1, t, id, "aircraft"] ": master " v[1, t, id, "master"] " is not its player " v[1, t, id, "player"])
            m = byPlayer[v[1, t, id, "master"]]
            if (m == "") { fail("t=" t " " v[1, t, id, "aircraft"] ": its master " v[1, t, id, "master"] " is no node"); continue }
            for (k = 1; k <= nodes; ++k) {
                if (!((k, t, id, "seat") in v)) { fail("t=" t " node " k " has no " v[1, t, id, "aircraft"]); continue }
                split("seat player master control life", same, " ")
                for (j = 1; j <= 5; ++j)
                    if (v[k, t, id, same[j]] != v[1, t, id, same[j]])
                        fail("t=" t " node " k " " v[1, t, id, "aircraft"] ": " same[j] " " v[k, t, id, same[j]] ", the host's " v[1, t, id, same[j]])
                dx = v[k, t, id, "x"] - v[m, t, id, "x"]; dy = v[k, t, id, "y"] - v[m, t, id, "y"]; dz = v[k, t, id, "z"] - v[m, t, id, "z"]
                d = sqrt(dx * dx + dy * dy + dz * dz)
                if (d > 100) fail("t=" t " node " k " " v[1, t, id, "aircraft"] ": " int(d) " m from its master's pose")
                # The angle code keeps whole degrees toward zero: crossing +-180 its samples step
                # some 4 degrees at once, which the copy's filter follows with an overshoot (up to
                # some 7.5 degrees in the orbit) for the next few seconds.
                hdgLimit = angle(v[m, t, id, "hdg"], 180) <= 15 ? 9 : 5
                if (angle(v[k, t, id, "hdg"], v[m, t, id, "hdg"]) > hdgLimit || angle(v[k, t, id, "pitch"], v[m, t, id, "pitch"]) > 6)
                    fail("t=" t " node " k " " v[1, t, id, "aircraft"] ": heading/pitch " v[k, t, id, "hdg"] "/" v[k, t, id, "pitch"] ", the master's " v[m, t, id, "hdg"] "/" v[m, t, id, "pitch"])
                if (d > worst) worst = d
            }
        }
        if (held != seated) fail("t=" t ": " held " seats held, not " seated)
        for (k = 2; k <= nodes; ++k) {
            if (count[k, t] != count1[t]) fail("t=" t " node " k ": " count[k, t] " aircraft, the host " count1[t])
            w = wall[k, t] - wall[1, t]
            if (w > 500 || w < -500) fail("t=" t " node " k ": its mark " w " ms from the host's")
            np = split(players[t], plist, " ")
            for (i = 1; i <= np; ++i)
                if (score[k, t, plist[i]] != score[1, t, plist[i]])
                    fail("t=" t " node " k " player " plist[i] ": score " score[k, t, plist[i]] ", the host's " score[1, t, plist[i]])
        }
    }
    if (common < marks) fail(common " marks held by every node, fewer than " marks)
    # The scores every node agrees on must hold at least `kills` kills, each with its loss.
    scored = 0
    for (t in have) {
        if (have[t] != nodes) continue
        np = split(players[t], plist, " ")
        k = 0; d = 0
        for (i = 1; i <= np; ++i) { split(score[1, t, plist[i]], kd, "/"); k += kd[1]; d += kd[2] }
        if (k > scored) { scored = k; losses = d }
    }
    if (scored < kills + 0) fail(scored " kills scored, fewer than " kills)
    else if (kills + 0 > 0 && losses < scored) fail(scored " kills scored but only " losses " losses")
    printf "%d marks compared on %d nodes; %d kills scored; largest distance from a master's pose %.1f m; %d faults\n", common, nodes, scored, worst, errors
    exit errors > 0
}
