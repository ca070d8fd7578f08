#!/usr/bin/env bash
# Installs what the project needs, builds the program and starts it with the
# given files (paths relative to the folder you call it from).
set -euo pipefail
here=$PWD
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel "$(nproc)" --target quorvane
cd "$here"
exec "$root/build/src/quorvane" "$@"
