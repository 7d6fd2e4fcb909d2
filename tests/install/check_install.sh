#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that a desktop finds the editor
# there: the program, its launcher entry with the file types it opens, its icon in
# every size and drawn to scale, the software-centre data and the manual page, each as
# its own checker (desktop-file-validate, appstreamcli, man) accepts it.
# Arguments: the cmake program, the build folder and the project's version.
set -euo pipefail
CMAKE="$1"
BUILD="$2"
VERSION="$3"
PREFIX="$(mktemp -d)"
trap 'rm -rf "$PREFIX"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$PREFIX/install.log" 2>&1 || {
    cat "$PREFIX/install.log" >&2
    fail "cmake --install failed"
}

[ -x "$PREFIX/bin/corvana" ] || fail "no executable bin/corvana"

desktop="$PREFIX/share/applications/corvana.desktop"
[ -f "$desktop" ] || fail "no share/applications/corvana.desktop"
# The value of a key in the [Desktop Entry] group.
entry() {
    awk -F= -v key="$1" '/^\[/ {group = $0} group == "[Desktop Entry]" && $1 == key {print substr($0, length(key) + 2); exit}' "$desktop"
}
[ "$(entry Type)" = "Application" ] || fail "Type is '$(entry Type)'"
[ "$(entry Name)" = "Corvana" ] || fail "Name is '$(entry Name)'"
[ "$(entry Exec)" = "corvana %f" ] || fail "Exec is '$(entry Exec)'"
[ "$(entry MimeType)" = "text/plain;text/rtf;application/rtf;" ] || fail "MimeType is '$(entry MimeType)'"
[ "$(entry Terminal)" = "false" ] || fail "Terminal is '$(entry Terminal)'"
icon="$(entry Icon)"
[ "$icon" = "corvana" ] || fail "Icon is '$icon'"
for tool in desktop-file-validate appstreamcli rsvg-convert compare man; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/deps.sh installs it)"
done
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the entry"

# The icon theme's standard places, each PNG as large as its folder says.
for size in 16 22 24 32 48 64 128 256; do
    png="$PREFIX/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [ -f "$png" ] || fail "no icon $png"
    header="$(od -An -tx1 -N8 "$png" | tr -d ' \n')"
    [ "$header" = "89504e470d0a1a0a" ] || fail "$png is no PNG"
    # Width and height stand big-endian at bytes 16 to 23 of the IHDR chunk.
    dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')"
    [ "$dims" = "$size $size" ] || fail "$png is $dims, not $size $size"
done

# The scalable icon is the same picture: drawn at 32 and at 256 pixels it is the PNG of
# that size, pixel for pixel.
svg="$PREFIX/share/icons/hicolor/scalable/apps/$icon.svg"
[ -f "$svg" ] || fail "no icon $svg"
for size in 32 256; do
    rsvg-convert -w "$size" -h "$size" -o "$PREFIX/svg$size.png" "$svg" || fail "rsvg-convert cannot draw $svg"
    differing="$(compare -metric AE "$PREFIX/svg$size.png" "$PREFIX/share/icons/hicolor/${size}x${size}/apps/$icon.png" null: 2>&1 || true)"
    [ "$differing" = 0 ] || fail "the scalable icon drawn at $size differs from the PNG in $differing pixels"
done

# The software-centre data: valid, launching this entry, and naming this version.
metainfo="$PREFIX/share/metainfo/invalid.corvana.Corvana.metainfo.xml"
[ -f "$metainfo" ] || fail "no $metainfo"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects the software-centre data"
grep -q '<launchable type="desktop-id">corvana.desktop</launchable>' "$metainfo" || fail "the data launch no corvana.desktop"
grep -q "<release version=\"$VERSION\" date=\"[0-9-]*\"/>" "$metainfo" || fail "the data name no release $VERSION"

# The manual page, compressed, formats without a warning and says what the command takes.
page="$PREFIX/share/man/man1/corvana.1.gz"
[ -f "$page" ] || fail "no $page"
MANWIDTH=80 man --warnings -l "$page" >"$PREFIX/page.txt" 2>"$PREFIX/page.err" || fail "man cannot format $page"
[ ! -s "$PREFIX/page.err" ] || fail "man warns: $(cat "$PREFIX/page.err")"
grep -q '^SYNOPSIS' "$PREFIX/page.txt" && grep -q 'corvana \[path\]' "$PREFIX/page.txt" ||
    fail "the page has no synopsis 'corvana [path]': $(cat "$PREFIX/page.txt")"
grep -q "Corvana $VERSION" "$PREFIX/page.txt" || fail "the page names no version $VERSION"

echo "installed: $(cd "$PREFIX" && find . -type f | sort | tr '\n' ' ')"
