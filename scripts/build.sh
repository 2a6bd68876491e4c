#!/usr/bin/env bash
# Configures and builds one preset (default: release); the Windows presets build their outside
# libraries (and Qt, for windows-app) first, once.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
case "$preset" in
  windows) scripts/windows-libraries.sh ;;
  windows-app) scripts/windows-libraries.sh && scripts/windows-qt.sh ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
