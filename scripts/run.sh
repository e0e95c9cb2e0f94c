#!/usr/bin/env bash
# Installs, builds the Release programs and starts lumaVISO_server (arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_TESTS=OFF -DLV_BENCH=OFF
cmake --build build/release -j "$(nproc)" --target lumaVISO_server lumaVISO_dedovodedada
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
exec ./build/release/src/app/lumaVISO_server "$@"
