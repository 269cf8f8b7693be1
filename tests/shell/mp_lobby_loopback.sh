#!/bin/sh
# Two copies of the program meet on loopback, each on an X server of its own, with its own
# XDG_RUNTIME_DIR (the single-instance lock) and its own 127.x.y.z ([Communication]
# LocalIpAddress), in a network of the test's own where the system allows one (so its lists
# show no other session open on the machine). xdotool clicks the middles of the rectangles of the generated layouts: both
# go from the menu's main menu to Multiplayer; the host calls himself "Host1" and hosts "test";
# the client sees the session's row and joins; both list both callsigns and show the chat window;
# the host types a chat line (its input line drawn as it is typed) that the client's chat window
# shows as its newest line, and the host's as its own; both minimise it; the host starts, picks
# Germany, Guns and 20; the client sees them checked and disabled, and Germany's jets; both fly,
# and the flight starts on both, each pilot in a jet flying, fuelled and gun-armed. Screens are compared with their goldens
# (VEXA_UPDATE_GOLDENS=1 writes them afresh: then look at them).
# Usage: mp_lobby_loopback.sh <run tree> <goldens folder> [seconds]
run="$1"
goldens="$2"
limit="${3:-110}"
tag=mploop
keep="$VEXA_UPDATE_GOLDENS"
. "$(dirname "$0")/../multiplayer/mp_windows.sh"
net=127.1.$((1 + $$ % 250))

# An X server on a free display (or the next of VEXA_XVFB_DISPLAYS); its number in <name>.display.
# Not run in a command substitution: its process id must reach the list the end stops.
xserver() {
  : > "$work/$1.display"
  fixed=$(echo $VEXA_XVFB_DISPLAYS | cut -d' ' -f$2)
  if [ -n "$fixed" ]; then
    Xvfb ":$fixed" -screen 0 1024x768x24 -nolisten tcp > "$work/$1.xvfb" 2>&1 &
    pids="$pids $!"
    sleep 1
    echo "$fixed" > "$work/$1.display"
    return
  fi
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/$1.display" > "$work/$1.xvfb" 2>&1 &
  pids="$pids $!"
  for i in $(seq 1 100); do
    [ -s "$work/$1.display" ] && break
    sleep 0.1
  done
  [ -s "$work/$1.display" ] || fail "no X server for the $1"
}

launch() {
  (cd "$work/$1" && DISPLAY=":$2" XDG_RUNTIME_DIR="$work/$1.runtime" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 \
    VEXA_PROFILE=desktop exec ./vexa > "$work/$1.out" 2>&1) &
  pids="$pids $!"
}

# The main window on a display.
window() {
  DISPLAY=":$1" timeout 60 xdotool search --sync --onlyvisible --name "^Tolan" 2>/dev/null | head -1
}

# click <display> <window> <layout> <section> [dx dy]
click() {
  p=$(mp_middle "$3" "$4" "$5" "$6")
  [ -n "$p" ] || fail "no rectangle $3 $4"
  DISPLAY=":$1" xdotool mousemove --window "$2" $p sleep 0.15 mousedown 1 sleep 0.1 mouseup 1 sleep 0.3 \
    mousemove --window "$2" 799 599
}

# answer <display> <window> <dialog section> <text>: types into the input dialog and presses OK.
answer() {
  # The dialog is drawn in the main window with its text selected; typing replaces it.
  sleep 1.5
  DISPLAY=":$1" xdotool windowfocus --sync "$2" type --delay 60 "$4"
  sleep 0.3
  # The dialog (320 x 200) stands in the middle of the 800 x 600 window.
  click "$1" "$2" screenMPConn InputOKButton 240 200
  sleep 0.5
}

# The window's picture, blacked out where the own-address field (the run's address) and the chat
# window (over the window's top-left corner once two players are in, its lines timed by the
# network) stand; the lobby has no address field and its chat window is minimised. With a geometry, only that part of the picture.
shot() {
  DISPLAY=":$1" import -window "$2" ppm:"$work/$3.ppm" 2>/dev/null || return 1
  if [ -n "$4" ]; then
    convert "$work/$3.ppm" -crop "$4" +repage png24:"$work/$3.png"
    return
  fi
  case "$3" in
  *lobby*) convert "$work/$3.ppm" png24:"$work/$3.png" ;;
  *joiners*) convert "$work/$3.ppm" -fill black -draw "rectangle 40,90,359,113" -draw "rectangle 0,0,299,199" png24:"$work/$3.png" ;;
  *) convert "$work/$3.ppm" -fill black -draw "rectangle 40,90,359,113" png24:"$work/$3.png" ;;
  esac
}

# golden <display> <window> <name> <seconds> [geometry]: waits until the picture (or that part
# of it) is its golden.
golden() {
  if [ -n "$VEXA_UPDATE_GOLDENS" ]; then
    sleep 6
    shot "$1" "$2" "$3" "$5" && mkdir -p "$goldens" && cp "$work/$3.png" "$goldens/$3.png"
    return
  fi
  [ -f "$goldens/$3.png" ] || fail "no golden $goldens/$3.png"
  end=$(($(date +%s) + $4))
  while :; do
    if shot "$1" "$2" "$3" "$5"; then
      off=$(compare -metric AE "$work/$3.png" "$goldens/$3.png" null: 2>&1)
      [ "$off" = 0 ] && return
    fi
    [ $(date +%s) -ge $end ] && fail "$3: $off pixels differ from the golden; see $work/$3.png"
    late && fail "over $limit s"
    sleep 0.5
  done
}

xserver host 1
xserver client 2
hd=$(head -1 "$work/host.display")
cd_=$(head -1 "$work/client.display")
mp_copy host $net.1
mp_copy client $net.2
launch host "$hd"
launch client "$cd_"
hw=$(window "$hd")
cw=$(window "$cd_")
[ -n "$hw" ] && [ -n "$cw" ] || fail "a main window did not open"

# The menu's "Main menu", then Multiplayer.
for side in "$hd $hw" "$cd_ $cw"; do
  set -- $side
  sleep 3
  click $1 $2 navigate NavOpener
  sleep 1.5
  # "Main menu" on the menu that drops below the opener
  click $1 $2 navigate startButton5 0 36
  sleep 2
  click $1 $2 ScreenMain MultiButton
done
sleep 3
click "$hd" "$hw" screenMPConn CallsignButton
answer "$hd" "$hw" InputDlgCallsign Host1
click "$hd" "$hw" screenMPConn HostButton
answer "$hd" "$hw" InputDlgSession test
# Each copy bound its own address.
grep -q "CommTnet: local address $net.1\$" "$work/host/vexa.log" || fail "the host is not on $net.1"
grep -q "CommTnet: local address $net.2\$" "$work/client/vexa.log" || fail "the client is not on $net.2"
# The host lists its own session and its callsign among the joiners.
golden "$hd" "$hw" mp_host_session 20
click "$cd_" "$cw" screenMPConn CallsignButton
answer "$cd_" "$cw" InputDlgCallsign Guest2

# The client lists the session "test", 1 player, waiting for a joiner, in green.
golden "$cd_" "$cw" mp_client_sessions 30
click "$cd_" "$cw" screenMPConn SessionList 0 -90
click "$cd_" "$cw" screenMPConn JoinButton
# Both joiner lists show both callsigns.
golden "$hd" "$hw" mp_host_joiners 20
golden "$cd_" "$cw" mp_client_joiners 20

# The chat window (300 x 200 at the window's corner): its title bar on both; the host's chat key
# opens the input line, which shows the line as it is typed; sent, the line is the newest of
# the client's window, after its sender's name, and the host's own (capitalised).
golden "$hd" "$hw" mp_host_chat_title 10 300x20+0+0
golden "$cd_" "$cw" mp_client_chat_title 10 300x20+0+0
DISPLAY=":$hd" xdotool windowfocus --sync "$hw" key ctrl+1 sleep 0.5 type --delay 60 "hello there"
golden "$hd" "$hw" mp_host_chat_typing 10 280x20+10+172
DISPLAY=":$hd" xdotool windowfocus --sync "$hw" key Return
golden "$cd_" "$cw" mp_client_chat_line 10 280x12+10+152
golden "$hd" "$hw" mp_host_chat_line 10 280x12+10+152
# Both minimise the chat window (its "_" button at the top right), which docks at the bottom
# left and leaves the game's choices under it free.
for side in "$hd $hw" "$cd_ $cw"; do
  set -- $side
  DISPLAY=":$1" xdotool mousemove --window "$2" 291 10 sleep 0.15 mousedown 1 sleep 0.1 mouseup 1 sleep 0.3 \
    mousemove --window "$2" 799 599
done

# The host starts: both on the lobby; the host's choices reach the client, checked and disabled.
click "$hd" "$hw" screenMPConn StartButton
golden "$hd" "$hw" mp_host_lobby 20
golden "$cd_" "$cw" mp_client_lobby_first 20
for b in GermanyButton GunsButton Sec20Button; do
  click "$hd" "$hw" ScreenAOW $b
  sleep 0.5
done
golden "$cd_" "$cw" mp_client_lobby 20

# Both fly the first jet of Germany: the flight starts on both, and only the host keeps the options
# (guns 0, 20 s 4, reload 7, Germany 10).
click "$cd_" "$cw" ScreenAOW FlyButton
golden "$cd_" "$cw" mp_client_lobby_flown 20
click "$hd" "$hw" ScreenAOW FlyButton
for k in host client; do
  until grep -q "multiplayer: flight started" "$work/$k/vexa.log"; do
    late && fail "the $k's flight did not start"
    sleep 0.5
  done
done
# Each pilot is handed a jet in the air, fuelled, and in this guns-only game with its gun alone:
# "fuel F lb, S kt, H m, N stores, R rounds".
for k in host client; do
  own=$(grep -m1 "multiplayer: own aircraft" "$work/$k/vexa.log")
  echo "$k: $own"
  echo "$own" | awk '{ for (i = 1; i <= NF; i++) if ($i == "fuel") { f = $(i + 1); s = $(i + 3); h = $(i + 5); n = $(i + 7); r = $(i + 9) } }
    END { exit !(f > 0 && s > 100 && h > 1000 && n == 0 && r > 0) }' || fail "the $k's jet is not flying, fuelled and gun-armed: $own"
done
grep -q "lobby: game options 0 4 7 10\$" "$work/host/vexa.log" || fail "the host's log does not read back its options"
grep -q "lobby: game options" "$work/client/vexa.log" && fail "the client kept game options"
exit 0
