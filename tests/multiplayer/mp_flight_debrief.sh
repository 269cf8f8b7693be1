#!/bin/sh
# Two copies of the program fly Multi16 together (as mp_flight_two_windows does) and end it as
# players do:
# - the host's missiles down the client's jet; the host ends the flight (Escape, then Yes) and
#   both reach their debrief, the host's (22) and the client's (23): each mission log names both
#   players in its shoot-down row (drawn green on the host, red on the client), the host's kill
#   tally and the client's losses show the fighter and the other two panels show none;
# - the host continues to the special missions, which the client follows, and leaves the
#   session with the shell's LEAVE (asked once, Yes): the client is told "The host has ended
#   the game.", and the host's next screen asks nothing and shows no LEAVE.
# Usage: mp_flight_debrief.sh <run tree> [seconds]
run="$1"
limit="${2:-240}"
tag=mpdebrief
. "$(dirname "$0")/mp_windows.sh"
hlog="$work/host/vexa.log"
clog="$work/client/vexa.log"

mp_fly_multi16

# Ten seconds into the flight the host fires both missiles at the radar's target, the client's
# jet ahead.
wait_for "$hlog" "multiplayer: t=[0-9]+ Viper1 of player 1 \(own\)" "the host logs no poses"
t0=$(sed -n 's/.*multiplayer: t=\([0-9]*\) Viper1 of player 1 (own).*/\1/p' "$hlog" | head -1)
wait_for "$hlog" "multiplayer: t=$((t0 + 10)) Viper1" "the host's flight did not reach 10 s"
xdotool windowfocus --sync "$hw" key space sleep 4 key space
wait_for "$clog" "your aircraft Mamba1 was shot down" "the host's missiles did not down the client's jet"

# The host ends the flight; Enter answers the question's Yes.
xdotool windowfocus --sync "$hw" key Escape
wait_for "$hlog" 'message box 76: "Do you want to end the mission\?"' "Escape did not ask the host to end the mission"
sleep 0.5
xdotool windowfocus --sync "$hw" key Return
wait_for "$hlog" "shell: debriefing 22 " "the host did not reach his debrief"
wait_for "$clog" "shell: debriefing 23 " "the client did not reach his debrief"
grep -q "^.\{13\}info    debrief: mission log [0-9:]* Viper 1 shot down enemy Mamba 1" "$hlog" ||
  fail "the host's mission log does not list his kill of the client's jet"
grep -q "^.\{13\}info    debrief: mission log [0-9:]* Mamba 1 was shot down by Viper 1" "$clog" ||
  fail "the client's mission log does not list the host's kill of his jet"
grep -q "debrief: kill tally 1xFighter" "$hlog" || fail "the host's kill tally lists no fighter"
grep -q "debrief: losses 1xFighter" "$clog" || fail "the client's losses list no fighter"
sleep 2

# On screen. The categories: mission log, kill tally, losses (the list's rows 2 to 4, 24 px each
# from the top of the list's middle's row 5). Row 2 of the mission log is the shoot-down: its
# text green on the host, red on the client. The panels stand at (265,36), clear of LEAVE.
red="r > 0.7 && g < 0.3 && b < 0.3"
green="g > 0.7 && r < 0.3 && b < 0.3"
white="r > 0.8 && g > 0.8 && b > 0.8"
for w in "$hw" "$cw"; do mp_click "$w" ScreenDebrief CategList 0 -80; done
sleep 1.5
mp_shot "$hw" host_log
mp_shot "$cw" client_log
hg=$(mp_pixels host_log 300x14+355+78 "$green")
cr=$(mp_pixels client_log 300x14+355+78 "$red")
echo "mission log's shoot-down row: $hg green pixels on the host, $cr red on the client"
[ "${hg:-0}" -gt 50 ] || fail "the host's mission log draws no green shoot-down row; see $work/host_log.png"
[ "${cr:-0}" -gt 50 ] || fail "the client's mission log draws no red shoot-down row; see $work/client_log.png"
# The kill tally's and the losses' first group: the fighter's label (white) where one was
# downed, none elsewhere.
for page in "-56 kills" "-32 losses"; do
  set -- $page
  for w in "$hw" "$cw"; do mp_click "$w" ScreenDebrief CategList 0 "$1"; done
  sleep 1.5
  mp_shot "$hw" "host_$2"
  mp_shot "$cw" "client_$2"
done
hk=$(mp_pixels host_kills 130x26+270+102 "$white")
ck=$(mp_pixels client_kills 130x26+270+102 "$white")
hl=$(mp_pixels host_losses 130x26+270+102 "$white")
cl=$(mp_pixels client_losses 130x26+270+102 "$white")
echo "the fighter's label: kill tally host $hk, client $ck; losses host $hl, client $cl (white pixels)"
[ "${hk:-0}" -gt 20 ] && [ "${cl:-0}" -gt 20 ] || fail "the host's kill tally or the client's losses show no fighter"
[ "${ck:-1}" -eq 0 ] && [ "${hl:-1}" -eq 0 ] || fail "the client's kill tally or the host's losses show a fighter"

# The host continues; the client follows him to the special missions, where both see LEAVE.
leave="r > 0.35 && r > g + 0.12 && g < 0.35 && b < 0.35"
mp_click "$hw" ScreenDebrief ContinueButton
sleep 4
for side in "host $hw" "client $cw"; do
  set -- $side
  mp_shot "$2" "$1_special"
  n=$(mp_pixels "$1_special" 70x18+610+505 "$leave")
  [ "${n:-0}" -gt 300 ] || fail "the $1's special missions show no LEAVE ($n pixels); see $work/$1_special.png"
done
# LEAVE asks once; Enter answers Yes. The client hears that the host ended the game.
mp_click "$hw" Menu quitSessionButton
wait_for "$hlog" 'message box 11: "Do you want to leave the multiplayer mission\?"' "LEAVE did not ask the host"
sleep 0.5
xdotool windowfocus --sync "$hw" key Return
wait_for "$clog" 'message box 16: "The host has ended the game\."' "the client was not told that the host ended the game"
# The host's next screen (the menu's main menu) asks nothing more and shows no LEAVE.
sleep 2
mp_click "$hw" navigate NavOpener
sleep 1.5
mp_click "$hw" navigate startButton5 0 36
sleep 3
asked=$(grep -c 'message box 11:' "$hlog")
[ "$asked" = 1 ] || fail "the host was asked to leave $asked times"
mp_shot "$hw" host_after
n=$(mp_pixels host_after 70x18+610+505 "$leave")
[ "${n:-1}" -lt 50 ] || fail "the host's screen after leaving still shows LEAVE ($n pixels); see $work/host_after.png"
exit 0
