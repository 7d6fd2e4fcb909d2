#!/usr/bin/env bash
# After start-up the window is the user's: start-up places it once, then a double click
# on the title bar maximizes it to fill the screen, the window manager's own maximize
# does too, a window moved elsewhere stays where it was put, and the editing area
# follows the window each time. A right click on the menu bar or the toolbar opens no
# menu that could hide the toolbar.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

command -v wmctrl >/dev/null 2>&1 || missing "wmctrl is not installed"

# Whether the outer frame is "$2" now and still is a second later: start-up must not
# take the window back.
stays_at() {
    wait_for 10 geometry_is "$1" "$2" || fail "the outer frame is $(frame_geometry "$1"), expected $2 ($3)"
    sleep 1
    geometry_is "$1" "$2" || fail "the frame went to $(frame_geometry "$1") after $3"
}

# The layout rule: the editing area is the outer width less 75 twips (5 pixels) wide,
# as far as the client area lets it be.
editing_area_fits() {
    [ -n "${E2E_ATSPI:-}" ] || return 0
    local outer client width
    read -r _ _ outer _ <<<"$(frame_geometry "$MAIN_WINDOW")"
    client="$(xwininfo -id "$MAIN_WINDOW" | awk '/Width:/ {print $2}')"
    local expected=$((outer - 5))
    [ "$expected" -le "$client" ] || expected="$client"
    wait_for 10 sh -c "[ \"\$(/usr/bin/python3 '$(dirname "${BASH_SOURCE[0]}")/atspi_query.py' $EDITOR_PID extents Document text | cut -d' ' -f3)\" = $expected ]" ||
        fail "the editing area is $(atspi_query extents Document text | cut -d' ' -f3) pixels wide after $1, expected $expected"
}

# A popup window of the editor besides the main window (a menu).
popup_open() { xdotool search --onlyvisible --class corvana 2>/dev/null | grep -vx "$MAIN_WINDOW" | grep -q .; }

start_x
start_atspi || echo "note: no accessibility tree on this machine; the editing area's width is not read"
start_editor
stays_at "$MAIN_WINDOW" "200 150 1200 900" "start-up"
editing_area_fits "start-up"

# A double click on the title bar, as a user maximizes.
read -r x y w _ <<<"$(frame_geometry "$MAIN_WINDOW")"
xdotool mousemove --sync $((x + w / 3)) $((y + 8)) click --repeat 2 --delay 80 1
stays_at "$MAIN_WINDOW" "0 0 1600 1200" "a double click on the title bar"
editing_area_fits "maximizing"

# The same again gives the window its former place back.
read -r x y w _ <<<"$(frame_geometry "$MAIN_WINDOW")"
xdotool mousemove --sync $((x + w / 3)) $((y + 8)) click --repeat 2 --delay 80 1
stays_at "$MAIN_WINDOW" "200 150 1200 900" "restoring"

# The window manager's own maximize.
wmctrl -i -r "$MAIN_WINDOW" -b add,maximized_vert,maximized_horz
stays_at "$MAIN_WINDOW" "0 0 1600 1200" "the window manager's maximize"
editing_area_fits "the window manager's maximize"
wmctrl -i -r "$MAIN_WINDOW" -b remove,maximized_vert,maximized_horz
stays_at "$MAIN_WINDOW" "200 150 1200 900" "the window manager's restore"

# Moved elsewhere, by a program and by dragging the title bar. A program's move places
# the client area (the window manager puts its frame around it), and it stays there.
client_position() { xwininfo -id "$MAIN_WINDOW" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'; }
client_at() { [ "$(client_position)" = "$1" ]; }
xdotool windowmove --sync "$MAIN_WINDOW" 49 40 || true
wait_for 10 client_at "49 40" || fail "the window's client area is at $(client_position) after a move to 49,40"
moved="$(frame_geometry "$MAIN_WINDOW")"
stays_at "$MAIN_WINDOW" "$moved" "a move to 49,40"
client_at "49 40" || fail "the window's client area went to $(client_position) after a move to 49,40"
editing_area_fits "a move"
read -r x y w _ <<<"$(frame_geometry "$MAIN_WINDOW")"
xdotool mousemove --sync $((x + w / 3)) $((y + 8)) mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove --sync $((x + w / 3 + step * 20)) $((y + 8 + step * 12))
done
xdotool mouseup 1
read -r mx my _ <<<"$moved"
stays_at "$MAIN_WINDOW" "$((mx + 100)) $((my + 60)) 1200 900" "dragging the title bar"

# Resized by the window manager (the client area to 900 x 700 at 100,80): it keeps that
# size and place, and the editing area follows.
client_geometry() { xwininfo -id "$MAIN_WINDOW" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'; }
client_geometry_is() { [ "$(client_geometry)" = "$1" ]; }
wmctrl -i -r "$MAIN_WINDOW" -e 0,100,80,900,700
wait_for 10 client_geometry_is "100 80 900 700" || fail "the client area is $(client_geometry) after a resize to 900 x 700 at 100,80"
sleep 1
client_geometry_is "100 80 900 700" || fail "the client area went to $(client_geometry) after a resize"
editing_area_fits "a resize"

# Right clicks on the menu bar, right of its entries, and on the toolbar.
read -r x y w _ <<<"$(frame_geometry "$MAIN_WINDOW")"
read -r cx cy _ <<<"$(xwininfo -id "$MAIN_WINDOW" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')"
for at in "$((cx + 600)) $((cy + 10))" "$((cx + 20)) $((cy + 45))"; do
    read -r px py <<<"$at"
    xdotool mousemove --sync "$px" "$py" click 3
    sleep 0.5
    if popup_open; then
        fail "a right click at $px,$py opened a menu"
    fi
done
# The toolbar is still there: with a typed document its New button asks about saving.
focus_window "$MAIN_WINDOW"
type_text "typed"
xdotool mousemove --sync $((cx + 17)) $((cy + 45)) click 1
prompt="$(wait_window '^Warning! Text Has Changed$')" || fail "the toolbar's New button is gone"
focus_window "$prompt"
press Escape
wait_window_gone '^Warning! Text Has Changed$' 10 || fail "the prompt did not close on Escape"

echo "PASS"
