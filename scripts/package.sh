#!/usr/bin/env bash
# Builds the programs (optimised, without the tests) and the Debian package
# zelvora_VERSION_ARCH.deb in the project folder, and checks the package and
# its metadata as a distribution would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package
desktop-file-validate data/zelvora.desktop
cmake --preset app
cmake --build --preset app
appstreamcli validate --pedantic --no-net build/app/data/package/org.zelvora.zelvora.metainfo.xml
rm -f build/app/zelvora_*.deb
cpack --preset app
cp build/app/zelvora_*.deb .
lintian --fail-on error,warning zelvora_*.deb
ls -1 zelvora_*.deb
