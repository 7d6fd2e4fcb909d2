#!/usr/bin/env bash
# Nothing a user saves is lost by surprise, with the real editor, dialogs and keys: Enter
# on every question keeps an RTF file that a document was read from, Save As asks before
# it replaces a file and No goes back to the dialog, Ctrl+O, Ctrl+S, Ctrl+N and Ctrl+Y
# work in the editing area, and the window can't be made smaller than the toolbar, three
# lines of text and the status bar.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The id of a visible window titled "Corvana" other than the main window: a message box.
question_window() { xdotool search --onlyvisible --name '^Corvana$' 2>/dev/null | grep -vx "$MAIN_WINDOW" | head -n1; }
question_shown() { [ -n "$(question_window)" ]; }
# Waits for a message box titled "Corvana", gives it the focus and prints its id.
wait_question() {
    wait_for 10 question_shown || fail "no question was asked ($1)"
    local id
    id="$(question_window)"
    focus_window "$id"
    [ -n "${CORVANA_ARTEFACTS:-}" ] && mkdir -p "$CORVANA_ARTEFACTS" && screenshot "$CORVANA_ARTEFACTS/e2e_keepfiles-$2.png"
    echo "$id"
}
no_question_for() {
    sleep "$1"
    ! question_shown && ! window_shown '^Warning! Text Has Changed$'
}

# Types a path into the file dialog titled $1 and presses Enter once.
type_into_dialog() {
    local dialog
    dialog="$(wait_window "^$1\$")" || fail "the $1 dialog did not open"
    focus_window "$dialog"
    press ctrl+a BackSpace
    type_text "$2"
    sleep 0.5
    press Return
}

start_x
RTF='{\rtf1\ansi Hello \b World\b0\par}'
printf '%s' "$RTF" >"$E2E_WORK/doc.rtf"
printf 'older file\r\n' >"$E2E_WORK/existing.txt"
start_editor
focus_window "$MAIN_WINDOW"

# Ctrl+O in the editing area opens the RTF file.
press ctrl+o
choose_file Open "$E2E_WORK/doc.rtf"
document_is 'Hello World' || fail "the RTF file reads '$(cat "$E2E_WORK/clip")'"

# Typed into, then Ctrl+O again: Enter on the unsaved-changes prompt (Yes) and Enter on
# the question that follows (No) leave the RTF file as it was, and the open stops.
focus_window "$MAIN_WINDOW"
press ctrl+End
type_text " more"
press ctrl+o
prompt="$(wait_window '^Warning! Text Has Changed$')" || fail "no unsaved-changes prompt"
focus_window "$prompt"
press Return
wait_question "the prompt's Yes on an RTF document" rtf-question >/dev/null
press Return
wait_for 10 sh -c '! xdotool search --onlyvisible --name "^Corvana$" | grep -vx '"$MAIN_WINDOW"' | grep -q .' ||
    fail "the question did not close on Enter"
printf '%s' "$RTF" | cmp -s - "$E2E_WORK/doc.rtf" || fail "Enter on both questions wrote over the RTF file"
no_question_for 1 && ! window_shown '^Open$' || fail "the open went on after No"
document_is 'Hello World more' || fail "the document changed: '$(cat "$E2E_WORK/clip")'"

# Ctrl+S asks again; Yes (Alt+Y) writes the plain text, and the next save asks nothing.
focus_window "$MAIN_WINDOW"
press ctrl+s
wait_question "Ctrl+S on an RTF document" rtf-question-2 >/dev/null
press alt+y
wait_for 10 sh -c "! grep -q rtf1 '$E2E_WORK/doc.rtf'" || fail "Yes did not save"
printf 'Hello World more\r\n' | cmp -s - "$E2E_WORK/doc.rtf" ||
    fail "the saved file holds: $(od -c "$E2E_WORK/doc.rtf" | head -5)"
focus_window "$MAIN_WINDOW"
press ctrl+End
type_text "!"
press ctrl+s
no_question_for 1 || fail "the second save asked again"
wait_for 10 sh -c "printf 'Hello World more!\r\n' | cmp -s - '$E2E_WORK/doc.rtf'" || fail "Ctrl+S did not save"

# Saved: Ctrl+S once more, then Ctrl+N asks nothing, since the document is unchanged.
press ctrl+s
press ctrl+n
no_question_for 1 || fail "Ctrl+S marked a saved document as changed"
type_text "abc"
press ctrl+z
press ctrl+y
document_is "abc" || fail "Ctrl+Y did not redo: '$(cat "$E2E_WORK/clip")'"

# Save As onto an existing file: Enter (No) goes back to the dialog, another name saves.
focus_window "$MAIN_WINDOW"
press alt+f
sleep 0.3
press Down Down Down Return
type_into_dialog 'Save As' "$E2E_WORK/existing.txt"
wait_question "Save As onto an existing file" replace-question >/dev/null
press Return
type_into_dialog 'Save As' "$E2E_WORK/new.txt"
wait_window_gone '^Save As$' 10 || fail "the Save As dialog did not take new.txt"
wait_for 10 test -s "$E2E_WORK/new.txt" || fail "nothing was saved"
printf 'abc\r\n' | cmp -s - "$E2E_WORK/new.txt" || fail "new.txt holds: $(od -c "$E2E_WORK/new.txt" | head -5)"
printf 'older file\r\n' | cmp -s - "$E2E_WORK/existing.txt" || fail "No replaced the existing file"

# The smallest window: the window manager is told the minimum, and keeps to it.
read -r min_w min_h <<<"$(xprop -id "$MAIN_WINDOW" WM_NORMAL_HINTS | awk '/minimum size/ {print $5, $7}')"
[ -n "$min_h" ] && [ "$min_h" -gt 100 ] || fail "no useful minimum size: '$min_w x $min_h'"
xdotool windowsize --sync "$MAIN_WINDOW" 40 40 2>/dev/null || xdotool windowsize "$MAIN_WINDOW" 40 40
sleep 1
read -r w h <<<"$(xwininfo -id "$MAIN_WINDOW" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
[ -n "${CORVANA_ARTEFACTS:-}" ] && screenshot "$CORVANA_ARTEFACTS/e2e_keepfiles-smallest.png"
[ "$w" -ge "$min_w" ] && [ "$h" -ge "$min_h" ] || fail "the window went down to $w x $h, below $min_w x $min_h"

# Closing asks nothing: everything was saved.
exit_with_nothing_to_save
echo "PASS"
