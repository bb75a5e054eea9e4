#!/usr/bin/env bash
# Builds the programs (optimised, without the tests) and the Debian package
# zelvora_VERSION_ARCH.deb in the project folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package
desktop-file-validate data/zelvora.desktop
cmake --preset app
cmake --build --preset app
rm -f build/app/zelvora_*.deb
cpack --preset app
cp build/app/zelvora_*.deb .
ls -1 zelvora_*.deb
