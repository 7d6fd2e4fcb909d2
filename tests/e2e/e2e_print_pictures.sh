#!/usr/bin/env bash
# Pictures on paper from the real editor: an RTF document with a PNG and a JPEG, opened
# with File, Open and printed with File, Print through a print server of the test's own
# whose PDF queue is the default printer. Both pictures arrive at the size the editor
# shows them (pdfimages reads their resolution on the sheet), in their place: the
# picture's height between the lines above and below it, and the inline one's width
# between the words on either side.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

for tool in cupsd lpadmin lpstat pdfimages pdftotext convert python3; do
    command -v "$tool" >/dev/null 2>&1 || PATH="$PATH:/usr/sbin" command -v "$tool" >/dev/null 2>&1 ||
        missing "$tool is not installed"
done
[ "$(id -u)" -eq 0 ] || missing "a print server with the cups-pdf backend needs root; running as $(id -un)"
start_print_server || missing "the print server could not run on this machine"

# 240 by 140 pixels each: the PNG shown 2.5 inches wide (96 of its pixels to the inch),
# the JPEG 1.25 inches (192 to the inch).
convert -size 240x140 gradient:orange-navy "$E2E_WORK/picture.png"
convert "$E2E_WORK/picture.png" -quality 90 "$E2E_WORK/picture.jpg"
python3 - "$E2E_WORK" <<'PY'
import pathlib, sys
work = pathlib.Path(sys.argv[1])
png = (work / "picture.png").read_bytes().hex()
jpeg = (work / "picture.jpg").read_bytes().hex()
(work / "pictures.rtf").write_text(
    r"{\rtf1\ansi\deff0{\fonttbl{\f0\fswiss DejaVu Sans;}}\f0\fs24 Above the pictures\par "
    r"{\pict\pngblip\picw240\pich140\picwgoal3600\pichgoal2100 " + png + r"}\par "
    r"Before {\pict\jpegblip\picw240\pich140\picwgoal1800\pichgoal1050 " + jpeg + r"} after\par "
    r"Below the pictures\par}")
PY

start_x
start_editor
focus_window "$MAIN_WINDOW"
press alt+f
sleep 0.3
press o
choose_file Open "$E2E_WORK/pictures.rtf"
focus_window "$MAIN_WINDOW"
# File, Print: the fifth of the menu's items.
press alt+f
sleep 0.3
press Down Down Down Down Return

wait_for 60 sh -c 'test -s "$(find "$0" -maxdepth 1 -name "Corvana*.pdf" -newer "$1" | head -n1)"' \
    "$PRINT_OUT_DIR" "$PRINT_SINCE" ||
    fail "no PDF arrived in $PRINT_OUT_DIR; jobs: $(lpstat -W all -o 2>&1)"
OUTPUT="$(printed_pdf)"
wait_for 30 sh -c '[ -z "$(lpstat -o CorvanaPDF 2>/dev/null)" ]' || fail "the job did not finish"

pdfimages -list "$OUTPUT" >"$E2E_WORK/images.txt" 2>/dev/null
pdftotext -bbox "$OUTPUT" "$E2E_WORK/words.html" 2>/dev/null
# The print server's PDF is made again from PostScript, and its fonts may no longer say
# which letter each glyph is: the words are told apart by their places, not their text.
/usr/bin/python3 - "$E2E_WORK/images.txt" "$E2E_WORK/words.html" <<'PY' || fail "the pictures did not print at their size in their place"
import re, sys
images = [line.split() for line in open(sys.argv[1]) if re.match(r"\s*1\s+\d+\s+image\s", line)]
sizes = sorted((int(f[3]), int(f[4]), round(float(f[12])), round(float(f[13]))) for f in images)
if len(sizes) != 2 or any(s[:2] != (240, 140) for s in sizes):
    sys.exit(f"images on page 1: {sizes}")
# Sorted by resolution: the PNG, then the JPEG at half its width.
for (_, _, px, py), expected in zip(sizes, (96, 192)):
    if abs(px - expected) > 2 or abs(py - expected) > 2:
        sys.exit(f"a picture printed at {px} by {py} of its pixels to the inch, not {expected}")
html = open(sys.argv[2], encoding="utf-8").read()
words = [tuple(float(v) for v in m.groups()) for m in re.finditer(
    r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">', html)]
lines = []
for x0, y0, x1, y1 in sorted(words, key=lambda w: (round(w[3]), w[0])):
    if lines and abs(lines[-1][0][3] - y1) < 2:
        lines[-1].append((x0, y0, x1, y1))
    else:
        lines.append([(x0, y0, x1, y1)])
if [len(line) for line in lines] != [3, 2, 3]:
    sys.exit(f"words per line: {[len(line) for line in lines]}")
above, middle, below = lines
# The PNG (105 points high) stands between the first line and the second, whose JPEG
# (52.5 points high) stands on its baseline; the third line follows.
gap = middle[0][3] - above[0][3]
if gap < 105 + 52.5 or gap > 105 + 52.5 + 40:
    sys.exit(f"the second line's baseline is {gap:.1f} points below the first's")
if not 0 < below[0][3] - middle[0][3] < 30:
    sys.exit("the last line does not follow the second")
room = middle[1][0] - middle[0][2]
if room < 90 or room > 90 + 15:
    sys.exit(f"{room:.1f} points between the words on either side of the inline picture, not 90 and two blanks")
print(f"pictures at {sizes}; {gap:.1f} points from the first baseline to the second; {room:.1f} points around the inline one")
PY
echo "PASS"
