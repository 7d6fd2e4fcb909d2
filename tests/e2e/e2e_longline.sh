#!/usr/bin/env bash
# A file with a line of 300 000 characters, minified JSON as tools write it, opened with
# File, Open: Ctrl+A Ctrl+C puts the whole text on the system clipboard with that line
# whole, a letter typed at the line's start and one at its end go where they were typed,
# and File, Save writes the file back with those two letters only.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_x

file="$E2E_WORK/long.json"
python3 - "$file" <<'PY'
import sys
items = ",".join('{"id":%d,"name":"item %d","tags":["red","green"]}' % (i, i) for i in range(6500))
open(sys.argv[1], "w", newline="").write("first\n[" + items + "]\nlast\n")
PY
[ "$(head -n 2 "$file" | tail -n 1 | wc -c)" -gt 300000 ] || fail "the long line is too short"
cp "$file" "$E2E_WORK/read.json"
start_editor
focus_window "$MAIN_WINDOW"

press alt+f
sleep 0.3
press o
choose_file Open "$file"

focus_window "$MAIN_WINDOW"
press ctrl+a ctrl+c
wait_for 20 sh -c 'xclip -o -selection clipboard 2>/dev/null | cmp -s - "$0"' "$file" ||
    fail "the clipboard holds $(xclip -o -selection clipboard 2>/dev/null | wc -c) bytes, not the file's $(wc -c <"$file")"

# The line's start, then its end: Down from the first line's start, End on the last of
# its lines is found by going up from the next line.
press ctrl+Home Down
type_text "A"
press ctrl+End Up Up End
type_text "Z"
if [ -n "${CORVANA_ARTEFACTS:-}" ]; then
    mkdir -p "$CORVANA_ARTEFACTS"
    screenshot "$CORVANA_ARTEFACTS/e2e_longline-typed.png"
fi

touch -d '2000-01-01' "$file"
press alt+f
sleep 0.3
press s
wait_for 20 test "$file" -nt "$E2E_WORK/display" || fail "File, Save wrote nothing"
python3 - "$file" "$E2E_WORK/read.json" <<'PY' || fail "the saved file is not the file read with A and Z typed"
import sys
first, line, last = open(sys.argv[2], newline="").read().split("\n")[:3]
expected = "\n".join([first, "A" + line + "Z", last, ""])
sys.exit(0 if open(sys.argv[1], newline="").read() == expected else 1)
PY

exit_with_nothing_to_save
echo "PASS"
