#!/usr/bin/env bash
# The main job on the bundled examples: builds the command line and writes
# out/demo_report.html from examples/demo.dbc and examples/demo.asc.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
mkdir -p out
build/release/src/cli/tolvane-can-cli \
  --log examples/demo.asc \
  --definition examples/demo.dbc \
  --signals "${DEMO_SIGNALS:-EngineSpeed,VehicleSpeed,CoolantTemp,BrakePressure,GearPosition,BatteryVoltage,ObjectDistance}" \
  --output out/demo_report.html
echo "Open out/demo_report.html in a browser."
