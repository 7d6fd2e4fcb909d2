#!/usr/bin/env bash
# A document with a table (a row of headings, a merged cell), a picture with a
# description and links, opened with File, Open, as a screen reader reads it over the
# accessibility bus: the text without frame marks, the table as a table with its spans
# and headings, the picture named by its description and as large as it is shown, the
# links with their targets and an action; the caret moved into a cell by the keyboard is
# reported in that cell.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_x
start_atspi || missing "no accessibility tree on this machine (dbus-daemon, python3-dbus, at-spi2-core)"

cp "$CORVANA_FIXTURES/rtf/accessible/structure.rtf" "$E2E_WORK/structure.rtf"
start_editor
focus_window "$MAIN_WINDOW"
press alt+f
sleep 0.3
press o
choose_file Open "$E2E_WORK/structure.rtf"

read_document() {
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi_document.py" "$EDITOR_PID" >"$E2E_WORK/read" 2>"$E2E_WORK/atspi.err"
}
says() { grep -qxF -- "$1" "$E2E_WORK/read" || fail "a screen reader is not told '$1': $(cat "$E2E_WORK/read" "$E2E_WORK/atspi.err")"; }

wait_for 20 sh -c "/usr/bin/python3 '$(dirname "${BASH_SOURCE[0]}")/atspi_document.py' $EDITOR_PID | grep -q '^table.size='" ||
    fail "the document's table is not on the accessibility bus"
read_document || fail "the document cannot be read: $(cat "$E2E_WORK/atspi.err")"
says 'text=Before the table.\nName\tAmount\tNote\nTotal\tdone\nSee the report or the script.\nA '$'\uFFFC'' square.'
says 'child.0=table:'
says 'child.1=link:the report'
says 'child.2=link:the script'
says 'child.3=graphic:A red square'
says 'table.size=2x3'
says 'table.cells=5'
says 'table.cell.0.0=column header:Name:1x1'
says 'table.cell.0.2=column header:Note:1x1'
says 'table.cell.1.0=cell:Total:1x2'
says 'table.cell.1.1=cell:Total:1x2'
says 'table.cell.1.2=cell:done:1x1'
for cell in 0.0 0.1 0.2 1.0 1.2; do says "table.cell.$cell.inside=yes"; done
says 'table.heading.1=Amount'
says 'table.header.2=Note'
says 'image.name=A red square'
says 'image.size=40x40'
says 'image.character=same'
says 'link.0=the report:https://example.org/report'
says 'link.0.actions=1'
says 'link.1=the script:/tmp/run me.sh'

# Into the table by the keyboard: from the first line down into the first cell, then
# along the row and down into the last row's last cell.
focus_window "$MAIN_WINDOW"
press ctrl+Home Down Tab Tab Down
sleep 0.5
read_document || fail "the document cannot be read after moving the caret"
done_at="$(python3 -c 'print("Before the table.\nName\tAmount\tNote\nTotal\t".__len__())')"
says "caret=$done_at"
says 'caret.cells=done@0'
press Home End
sleep 0.3
read_document || fail "the document cannot be read after moving the caret"
says 'caret.cells=done@4'

if [ -n "${CORVANA_ARTEFACTS:-}" ]; then
    mkdir -p "$CORVANA_ARTEFACTS"
    screenshot "$CORVANA_ARTEFACTS/e2e_accessible_document.png"
fi
echo "PASS"
