// Makes real reports for the browser tests: writes small DBC and ASC files to a temporary
// folder and runs the command line on them.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");

export function cliPath() {
  return process.env.TOLVANE_CLI || path.join(repoRoot, "build/release/src/cli/tolvane-can-cli");
}

const madeDirs = [];
process.on("exit", () => {
  if (!process.env.TOLVANE_KEEP_TEMP) for (const dir of madeDirs) fs.rmSync(dir, { recursive: true, force: true });
});

// A fresh folder, removed when the process ends (unless TOLVANE_KEEP_TEMP is set).
export function makeTempDir(prefix = "tolvane-browser-") {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  madeDirs.push(dir);
  return dir;
}

export const RECORDING_START = "Sat Mar 01 14:05:09.000 2025";

const DEMO_DBC = `VERSION ""

NS_ :

BS_:

BU_: ECU

BO_ 256 Engine: 8 ECU
 SG_ EngineSpeed : 0|16@1+ (1,0) [0|65535] "rpm" Vector__XXX
 SG_ CoolantTemp : 16|8@1+ (1,-40) [-40|215] "degC" Vector__XXX

BO_ 512 Brake: 8 ECU
 SG_ BrakePressure : 0|16@1+ (0.1,0) [0|6553.5] "bar" Vector__XXX
`;

function hexBytes(values) {
  return values.map((value) => value.toString(16).toUpperCase().padStart(2, "0")).join(" ");
}

// Engine frames every 0.5 s from 0 to 60 s: EngineSpeed 1000 + 10 i rpm, CoolantTemp 20 + (i mod 20) degC.
// Brake frames 0.25 s later: BrakePressure 100 - 0.5 i bar (a falling signal).
export const DEMO_SAMPLE_STEP = 0.5;
// The units of EngineSpeed, CoolantTemp and BrakePressure.
export const DEMO_UNITS = ["rpm", "degC", "bar"];
export const DEMO_SAMPLE_COUNT = 121;

export function engineSpeedAt(i) { return 1000 + 10 * i; }
export function coolantTempAt(i) { return 20 + (i % 20); }
export function brakePressureAt(i) { return 100 - 0.5 * i; }

function demoAsc() {
  const lines = [`date ${RECORDING_START}`, "base hex  timestamps absolute", "internal events logged",
    `Begin Triggerblock ${RECORDING_START}`];
  for (let i = 0; i < DEMO_SAMPLE_COUNT; i += 1) {
    const time = i * DEMO_SAMPLE_STEP;
    const speed = engineSpeedAt(i);
    const coolantRaw = coolantTempAt(i) + 40;
    lines.push(`   ${time.toFixed(6)} 1  100             Rx   d 8 ${hexBytes([speed & 0xff, speed >> 8, coolantRaw, 0, 0, 0, 0, 0])}`);
    const pressureRaw = Math.round(brakePressureAt(i) * 10);
    lines.push(`   ${(time + 0.25).toFixed(6)} 1  200             Rx   d 8 ${hexBytes([pressureRaw & 0xff, pressureRaw >> 8, 0, 0, 0, 0, 0, 0])}`);
  }
  lines.push("End TriggerBlock", "");
  return lines.join("\n");
}

export function writeDemoFixtures(dir) {
  const definition = path.join(dir, "demo.dbc");
  const log = path.join(dir, "demo.asc");
  fs.writeFileSync(definition, DEMO_DBC);
  fs.writeFileSync(log, demoAsc());
  return { definition, log };
}

// The test build's writer of the same report with every trace in plain JSON columns.
export function plainReportPath() {
  return process.env.TOLVANE_PLAIN_REPORT || path.join(path.dirname(cliPath()), "../../tests/plain_report");
}

// The report of runCli's arguments (without a channel) in the plain form, beside `output`.
export function writePlainForm({ log, definition, signals, output, relativeTime = false }) {
  const target = output.replace(/\.html$/, "_plain.html");
  const args = [log, definition, signals.join(","), target];
  if (relativeTime) args.push("--relative-time");
  execFileSync(plainReportPath(), args, { stdio: ["ignore", "pipe", "pipe"] });
  return target;
}

export function runCli({ log, definition, signals, output, relativeTime = false, channel }) {
  const args = ["--log", log, "--definition", definition, "--signals", signals.join(","), "--output", output];
  if (relativeTime) args.push("--relative-time");
  if (channel !== undefined) args.push("--channel", String(channel));
  execFileSync(cliPath(), args, { stdio: ["ignore", "pipe", "pipe"] });
  return output;
}

// A report over the demo fixtures; `fileName` names the report inside a fresh folder.
export function makeDemoReport({ signals = ["EngineSpeed", "CoolantTemp", "BrakePressure"], relativeTime = false,
  fileName = "report.html" } = {}) {
  const dir = makeTempDir();
  const fixtures = writeDemoFixtures(dir);
  const output = path.join(dir, fileName);
  runCli({ ...fixtures, signals, output, relativeTime });
  return { dir, path: output };
}

// A report too large to draw sample by sample: Fast frames every 6.25 ms for 150 s carry Wave
// (a sine with noise: many values in every pixel column) and Level (a step signal that holds
// each of its random levels for 0.1 to 1 s); Slow frames every 62.5 ms carry Ramp (2,400
// samples, always drawn whole). Below 25,000 samples a step line keeps plotly's round line
// joins (it draws longer ones with square joins), so whole and reduced traces are drawn alike.
export const DENSE_FAST_COUNT = 24000;
export const DENSE_SLOW_COUNT = 2400;

const DENSE_DBC = `VERSION ""

NS_ :

BS_:

BU_: ECU

BO_ 768 Fast: 8 ECU
 SG_ Wave : 0|16@1+ (0.01,0) [0|655.35] "" Vector__XXX
 SG_ Level : 16|8@1+ (1,0) [0|255] "" Vector__XXX

BO_ 769 Slow: 8 ECU
 SG_ Ramp : 0|16@1+ (0.1,0) [0|6553.5] "" Vector__XXX
`;

function denseAsc() {
  let seed = 12345;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const lines = [`date ${RECORDING_START}`, "base hex  timestamps absolute", `Begin Triggerblock ${RECORDING_START}`];
  let level = 100;
  let levelUntil = 0;
  for (let i = 0; i < DENSE_FAST_COUNT; i += 1) {
    const time = i * 0.00625;
    if (time >= levelUntil) {
      level = Math.floor(random() * 256);
      levelUntil = time + 0.1 + 0.9 * random();
    }
    const wave = Math.round(30000 + 15000 * Math.sin(time / 3) + 6000 * (random() - 0.5));
    lines.push(`   ${time.toFixed(6)} 1  300             Rx   d 8 ${hexBytes([wave & 0xff, wave >> 8, level, 0, 0, 0, 0, 0])}`);
    if (i % 10 === 0) {
      const ramp = (i / 10) % 1000 * 5;
      lines.push(`   ${(time + 0.002).toFixed(6)} 1  301             Rx   d 8 ${hexBytes([ramp & 0xff, ramp >> 8, 0, 0, 0, 0, 0, 0])}`);
    }
  }
  lines.push("End TriggerBlock", "");
  return lines.join("\n");
}

// `plain` is the same report with every trace in plain columns.
export function makeDenseReport({ relativeTime = false } = {}) {
  const dir = makeTempDir();
  const definition = path.join(dir, "dense.dbc");
  const log = path.join(dir, "dense.asc");
  fs.writeFileSync(definition, DENSE_DBC);
  fs.writeFileSync(log, denseAsc());
  const output = path.join(dir, "dense.html");
  const request = { log, definition, signals: ["Wave", "Level", "Ramp"], output, relativeTime };
  runCli(request);
  return { dir, path: output, plain: writePlainForm(request) };
}

// The same report without its chart reduction: plotly draws every sample, as it did before.
export function withoutChartReduction(reportPath) {
  const text = fs.readFileSync(reportPath, "utf8");
  const start = text.indexOf("<script data-chart-reduction>");
  if (start < 0) throw new Error(`${reportPath} has no chart reduction`);
  const end = text.indexOf("</script>", start) + "</script>".length;
  const target = reportPath.replace(/\.html$/, "_whole.html");
  fs.writeFileSync(target, text.slice(0, start) + text.slice(end));
  return target;
}

// The arguments of the one Plotly.newPlot call of a page's text (report or exported copy).
export function drawnData(text) {
  const call = text.indexOf('Plotly.newPlot("can-scope-chart", ');
  assert.ok(call >= 0);
  return jsonAt(text, call + 'Plotly.newPlot("can-scope-chart", '.length).value;
}

// The layout of that call.
export function drawnLayout(text) {
  const call = text.indexOf('Plotly.newPlot("can-scope-chart", ');
  assert.ok(call >= 0);
  const data = jsonAt(text, call + 'Plotly.newPlot("can-scope-chart", '.length);
  return jsonAt(text, text.indexOf("{", data.end)).value;
}

// The JSON array or object that starts at `start`, and the index after it.
function jsonAt(text, start) {
  let depth = 0;
  let inString = false;
  for (let i = start; i < text.length; i += 1) {
    const c = text[i];
    if (inString) {
      if (c === "\\") i += 1;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === "[" || c === "{") depth += 1;
    else if ((c === "]" || c === "}") && --depth === 0) return { value: JSON.parse(text.slice(start, i + 1)), end: i + 1 };
  }
  throw new Error("no complete draw call");
}

// A report of `count` signals (eight 8-bit signals a message, frames every 0.5 s for 30 s):
// signal k of message m reads (i × (k + 1)) mod 200 × 0.5 in frame i. The first signal has a
// value table ("Low" 0, "High" 50).
export function makeManySignalReport(count, { fileName = "many.html", relativeTime = false } = {}) {
  const dir = makeTempDir();
  const messages = Math.ceil(count / 8);
  const dbc = ['VERSION ""', "", "NS_ :", "", "BS_:", "", "BU_: ECU", ""];
  const signals = [];
  for (let m = 0; m < messages; m += 1) {
    dbc.push(`BO_ ${256 + m} Group${m}: 8 ECU`);
    for (let k = 0; k < 8 && signals.length < count; k += 1) {
      const name = `Signal${String(signals.length).padStart(3, "0")}`;
      dbc.push(` SG_ ${name} : ${8 * k}|8@1+ (0.5,0) [0|127.5] "V" Vector__XXX`);
      signals.push(name);
    }
    dbc.push("");
  }
  dbc.push('VAL_ 256 Signal000 0 "Low" 100 "High" ;', "");
  const lines = [`date ${RECORDING_START}`, "base hex  timestamps absolute", `Begin Triggerblock ${RECORDING_START}`];
  for (let i = 0; i <= 60; i += 1) {
    for (let m = 0; m < messages; m += 1) {
      const bytes = Array.from({ length: 8 }, (_, k) => (i * (k + 1)) % 200);
      lines.push(`   ${(i * 0.5 + m * 0.001).toFixed(6)} 1  ${(256 + m).toString(16)}             Rx   d 8 ${hexBytes(bytes)}`);
    }
  }
  lines.push("End TriggerBlock", "");
  const definition = path.join(dir, "many.dbc");
  const log = path.join(dir, "many.asc");
  fs.writeFileSync(definition, dbc.join("\n"));
  fs.writeFileSync(log, lines.join("\n"));
  const output = path.join(dir, fileName);
  runCli({ log, definition, signals, output, relativeTime });
  return { dir, path: output, signals };
}

// The value in frame i of signal number `index` of makeManySignalReport.
export function manySignalValueAt(index, i) {
  return ((i * ((index % 8) + 1)) % 200) * 0.5;
}
