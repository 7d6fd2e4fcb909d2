#!/usr/bin/env bash
# Installs the Debian package as a user does (apt-get install ./corvana_*.deb), starts
# the installed /usr/bin/corvana with a file under Xvfb and openbox and checks that its
# window shows the file, then purges the package and checks that nothing of it is left
# and no other package came or went. It changes the machine while it runs, so it runs
# as root and only where no corvana package is installed already, apart from CI, whose
# machine is its own.
# Arguments: the build folder and the package's version (VERSION-REVISION).
BUILD="$1"
VERSION="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh" /usr/bin/corvana

for tool in cpack apt-get dpkg-query flock; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
if [ "$(id -u)" -ne 0 ]; then
    [ "${CI:-}" = true ] && fail "CI must run this test as root: it installs the package"
    echo "SKIP: installing the package needs root (CI runs this test as root)"
    exit 77
fi

# One run at a time on a machine: the package is the machine's, not the run's.
exec 9>/tmp/corvana-package-install.lock
flock -w 600 9 || fail "another run of this test holds /tmp/corvana-package-install.lock"

installed() { dpkg-query -W -f='${Status}' corvana 2>/dev/null | grep -q 'install ok installed'; }
if installed; then
    if [ "${CI:-}" != true ]; then
        echo "SKIP: a corvana package is installed on this machine ($(dpkg-query -W -f='${Version}' corvana)); this test leaves it alone"
        exit 77
    fi
    echo "note: CI's machine has corvana $(dpkg-query -W -f='${Version}' corvana) installed; the test replaces it"
fi

packages() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort; }
APT=(apt-get -y -q -o DPkg::Lock::Timeout=300)
export DEBIAN_FRONTEND=noninteractive
packages >"$E2E_WORK/before"
PACKAGE_TOUCHED=""
package_cleanup() {
    local came
    if [ -n "$PACKAGE_TOUCHED" ]; then
        # Whatever the install brought besides the package goes with it.
        came="$(packages | comm -13 "$E2E_WORK/before" - | tr '\n' ' ')"
        [ -z "$came" ] || "${APT[@]}" purge $came >"$E2E_WORK/purge-cleanup.log" 2>&1 || true
    fi
    e2e_cleanup
}
trap package_cleanup EXIT

# The package, made from this build.
mkdir -m 755 "$E2E_WORK/deb" # apt reads it as its own unprivileged user
chmod 755 "$E2E_WORK"
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$E2E_WORK/deb" >"$E2E_WORK/cpack.log" 2>&1 || {
    cat "$E2E_WORK/cpack.log" >&2
    fail "cpack failed"
}
deb="$(ls "$E2E_WORK"/deb/corvana_"$VERSION"_*.deb)" || fail "cpack made no corvana_${VERSION}_*.deb"
chmod 644 "$deb"

PACKAGE_TOUCHED=1
(cd "$E2E_WORK/deb" && "${APT[@]}" install "./$(basename "$deb")") >"$E2E_WORK/install.log" 2>&1 || {
    cat "$E2E_WORK/install.log" >&2
    fail "apt-get install ./$(basename "$deb") failed"
}
installed || fail "dpkg does not list corvana as installed"
[ "$(dpkg-query -W -f='${Version}' corvana)" = "$VERSION" ] || fail "the installed version is $(dpkg-query -W -f='${Version}' corvana)"
dpkg -L corvana >"$E2E_WORK/files"
[ -x /usr/bin/corvana ] || fail "no /usr/bin/corvana"
[ "$(man -w corvana 2>/dev/null)" = /usr/share/man/man1/corvana.1.gz ] || fail "man finds '$(man -w corvana 2>&1)', not the installed page"
[ -f /usr/share/applications/corvana.desktop ] && [ -f /usr/share/metainfo/invalid.corvana.Corvana.metainfo.xml ] ||
    fail "the launcher entry or the software-centre data is missing"

# The installed program shows a file given on its command line.
start_x
mkdir -p "$E2E_WORK/my notes"
printf 'Installed from the package\r\nsecond line\r\n' >"$E2E_WORK/my notes/from package.txt"
start_editor "$E2E_WORK/my notes/from package.txt"
[ "$(readlink "/proc/$EDITOR_PID/exe")" = /usr/bin/corvana ] || fail "the editor runs $(readlink "/proc/$EDITOR_PID/exe")"
window_shown '^Error$' && fail "an error box came for an existing file"
focus_window "$MAIN_WINDOW"
press ctrl+Home ctrl+shift+End
wait_for 5 primary_is $'Installed from the package\nsecond line\n' ||
    fail "the window shows '$(cat "$E2E_WORK/clip" 2>/dev/null)', not the file"
press alt+F4
wait_editor_exit 10 || fail "the editor did not close"

# Removed, nothing of it is left, and the machine has the packages it had.
"${APT[@]}" purge corvana >"$E2E_WORK/purge.log" 2>&1 || {
    cat "$E2E_WORK/purge.log" >&2
    fail "apt-get purge corvana failed"
}
# Purged: dpkg has forgotten it, or knows it only as not installed with no files kept.
status="$(dpkg-query -W -f='${db:Status-Abbrev}' corvana 2>/dev/null || true)"
[ -z "$status" ] || [ "${status:1:1}" = n ] || fail "dpkg still has corvana as '$status'"
dpkg -L corvana >/dev/null 2>&1 && fail "dpkg still lists corvana's files"
while read -r path; do
    [ -d "$path" ] && [ ! -L "$path" ] && continue # folders the system shares stay
    [ -e "$path" ] || [ -L "$path" ] && fail "$path is still there"
done <"$E2E_WORK/files"
[ -e /usr/share/doc/corvana ] && fail "/usr/share/doc/corvana is still there"
came_or_went="$(packages | diff "$E2E_WORK/before" - || true)"
[ -z "$came_or_went" ] || fail "the installed packages differ from before: $came_or_went"
PACKAGE_TOUCHED=""
echo "installed, started, showed the file and purged: $(basename "$deb"), $(grep -c . "$E2E_WORK/files") paths"
