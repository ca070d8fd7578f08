#!/usr/bin/env bash
# Installs what the project needs, builds it and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel "$(nproc)" --target quorvane
exec build/src/quorvane "$@"
