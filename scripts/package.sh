#!/usr/bin/env bash
# Builds Corvana and makes its Debian package, build/corvana_VERSION-REVISION_ARCH.deb,
# then has lintian check it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
corvana_install_deps
corvana_build --target corvana corvana_data
cd "$CORVANA_BUILD_DIR"
rm -f corvana_*.deb
cpack -G DEB >cpack.log 2>&1 || {
    cat cpack.log >&2
    exit 1
}
deb="$(ls corvana_*.deb)"
# Errors fail the package; the warnings kept are listed in the README.
lintian --fail-on error "$deb"
echo "$CORVANA_BUILD_DIR/$deb"
