#!/usr/bin/env bash
# A UTF-8 file with Greek and Chinese, opened with File, Open through the real open
# dialog: the editing area holds those characters as a screen reader reads them, Ctrl+C
# copies them to the system clipboard, and File, Save writes the file back as it was:
# the same UTF-8, its LF line ends kept, and no line end added after its last one.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_x
start_atspi || partly_missing "no accessibility tree on this machine; the text is read from the clipboard only"

text=$'Καλημέρα κόσμε\n你好，世界\n'
printf '%s' "$text" >"$E2E_WORK/greek and chinese.txt"
start_editor
focus_window "$MAIN_WINDOW"

press alt+f
sleep 0.3
press o
choose_file Open "$E2E_WORK/greek and chinese.txt"

if [ -n "${E2E_ATSPI:-}" ]; then
    # Read into a file, so that the final line break counts too.
    wait_for 10 sh -c '/usr/bin/python3 "$0" "$1" text Document text >"$2" 2>/dev/null && printf "%s" "$3" | cmp -s - "$2"' \
        "$(dirname "${BASH_SOURCE[0]}")/atspi_query.py" "$EDITOR_PID" "$E2E_WORK/read" "$text" ||
        fail "the editing area reads '$(cat "$E2E_WORK/read")' to a screen reader"
fi
if [ -n "${CORVANA_ARTEFACTS:-}" ]; then
    mkdir -p "$CORVANA_ARTEFACTS"
    screenshot "$CORVANA_ARTEFACTS/e2e_utf8-opened.png"
fi

focus_window "$MAIN_WINDOW"
press ctrl+a ctrl+c
expect_clipboard "$text"

# Saved unchanged under its name: the same bytes. The file's time changes with the save.
touch -d '2000-01-01' "$E2E_WORK/greek and chinese.txt"
press alt+f
sleep 0.3
press s
wait_for 10 test "$E2E_WORK/greek and chinese.txt" -nt "$E2E_WORK/display" || fail "File, Save wrote nothing"
wait_for 10 sh -c 'printf "%s" "$1" | cmp -s - "$0"' "$E2E_WORK/greek and chinese.txt" "$text" ||
    fail "the saved file holds: $(od -c "$E2E_WORK/greek and chinese.txt" | head -5)"
window_shown '^Corvana$' && [ "$(xdotool search --onlyvisible --name '^Corvana$' | wc -l)" = 1 ] ||
    fail "a message box came up on saving"

exit_with_nothing_to_save
echo "PASS"
