#!/usr/bin/env bash
# Installs what is missing, builds the window program (optimised, without the
# tests) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset app
cmake --build --preset app --target zelvora
exec build/app/bin/zelvora
