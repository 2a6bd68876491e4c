// Opens reports of 10 k, 100 k, 1 M and 4 M samples, cut from the generated 1 GB log, in
// headless Chromium (the browser tests' launch flags) and measures what a reader waits for,
// with the report as written (large traces packed, drawn reduced), for the sizes named in
// BENCH_PLAIN also in the plain form (every trace in JSON columns, as reports were written
// before they packed large traces; whole log only), and for the sizes named in BENCH_WHOLE
// drawn whole (the plain form without its chart reduction script):
//   open   navigation start until the GPU has finished the first chart with every trace's
//          samples (a one-pixel readPixels on plotly's WebGL context waits for every queued
//          draw; animation frames run ahead);
//   unpack the unpacking of every packed trace alone, run once more after the open;
//   zoom   Plotly.relayout to the middle tenth of the x range until the GPU has finished;
//   reset  autorange of every axis (what a double click does) until the GPU has finished;
//   memory peak resident size (VmHWM) of the report's renderer process and of the GPU process.
// Every run starts a fresh browser, so the GPU process holds only that report.
// Usage:
//   TOLVANE_CLI=build/release/src/cli/tolvane-can-cli node bench/browser_reduction_bench.mjs [runs]
//   BENCH_DATA=/work/benchdata BENCH_SIZES="10k 100k 1M 4M whole" BENCH_WHOLE="10k"
//   BENCH_PLAIN="4M"
//   BENCH_SIGNALS=Msg00.Speed,...   other signals of the log (the cuts scale with their number);
//   BENCH_SIGNALS=all               every signal of the definition file
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileUrl, launchBrowser, openContext } from "../tests/browser/support/browser.mjs";
import { cliPath, makeTempDir, plainReportPath, withoutChartReduction } from "../tests/browser/support/report.mjs";

const runs = Number(process.argv[2] || 3);
const data = process.env.BENCH_DATA || "/work/benchdata";
const log = path.join(data, "bench_1G.asc");
const definition = path.join(data, "bench.dbc");
const sizes = (process.env.BENCH_SIZES || "10k 100k 1M 4M").split(/\s+/).filter(Boolean);
const wholeSizes = new Set((process.env.BENCH_WHOLE ?? "10k").split(/\s+/).filter(Boolean));
const plainSizes = new Set((process.env.BENCH_PLAIN ?? "4M").split(/\s+/).filter(Boolean));

// Four messages of the generator's log, about 251,000 frames each over its 3,587 s: all their
// 16 signals give 4 M samples for the whole log; shorter cuts give the smaller reports.
const listedSignals = () => execFileSync(cliPath(), ["--log", log, "--definition", definition, "--list-signals"],
  { encoding: "utf8" }).split("\n").filter(Boolean);
const SIGNALS = process.env.BENCH_SIGNALS === "all" ? listedSignals() : process.env.BENCH_SIGNALS ? process.env.BENCH_SIGNALS.split(",") : [
  ...["Msg00", "Msg13", "Msg17"].flatMap((message) => ["Speed", "Temp", "Torque", "Level"].map((signal) => `${message}.${signal}`)),
  "Msg19.Speed", "Msg19.Temp", "Msg19.Torque", "Msg19.Energy",
];
const LOG_SECONDS = 3587;
// "whole": the whole log, whatever the number of signals.
const SECONDS_FOR_16_SIGNALS = { "10k": 9, "100k": 89.7, "1M": 897, "4M": LOG_SECONDS, whole: Infinity };
const timeEnd = (size) => {
  const seconds = (SECONDS_FOR_16_SIGNALS[size] * 16) / SIGNALS.length;
  return seconds >= LOG_SECONDS ? null : seconds;
};

const TIMEOUT = 30 * 60 * 1000;

function writeReport(dir, size) {
  const output = path.join(dir, `report_${size}.html`);
  const args = ["--log", log, "--definition", definition, "--signals", SIGNALS.join(","), "--output", output];
  if (timeEnd(size) !== null) args.push("--time-end", String(timeEnd(size)));
  execFileSync(cliPath(), args, { stdio: ["ignore", "ignore", "inherit"] });
  return output;
}

// The plain form of the whole log's report.
function writePlainReport(dir, size) {
  if (timeEnd(size) !== null) throw new Error(`BENCH_PLAIN: ${size} is no whole-log report`);
  const output = path.join(dir, `report_${size}_plain.html`);
  execFileSync(plainReportPath(), [log, definition, SIGNALS.join(","), output], { stdio: ["ignore", "ignore", "inherit"] });
  return output;
}

// Peak resident sizes in MB of the renderer and GPU processes under this node process.
function processMemory() {
  const parents = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch (error) {
      // the process has gone
    }
  }
  const isMine = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p)) if (p === process.pid) return true;
    return false;
  };
  const peak = { renderer: 0, gpu: 0 };
  for (const pid of parents.keys()) {
    if (!isMine(pid)) continue;
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      const kind = command.includes("--type=renderer") ? "renderer" : command.includes("--type=gpu-process") ? "gpu" : null;
      if (!kind) continue;
      const hwm = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"));
      if (hwm) peak[kind] = Math.max(peak[kind], Number(hwm[1]) / 1024);
    } catch (error) {
      // the process has gone
    }
  }
  return peak;
}

// In the page: waits for the next frame, then for the GPU, and returns performance.now().
const GPU_DONE = `new Promise((resolve) => requestAnimationFrame(() => {
  const canvas = document.querySelector("#can-scope-chart canvas.gl-canvas-context");
  const gl = canvas.getContext("webgl2") || canvas.getContext("webgl");
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  resolve(performance.now());
}))`;

async function measure(report) {
  const browser = await launchBrowser();
  try {
    const { context, problems } = await openContext(browser);
    const page = await context.newPage();
    await page.goto(fileUrl(report), { timeout: TIMEOUT });
    const unpacked = await page.evaluate(() => typeof chartReduction === "undefined" ? null :
      chartReduction.samplesReady(document.getElementById("can-scope-chart")));
    if (unpacked === false) throw new Error(`${report}: the samples could not be unpacked`);
    const open = await page.evaluate(GPU_DONE);
    const shown = await page.evaluate(() => {
      const graph = document.getElementById("can-scope-chart");
      const values = (index) => typeof chartReduction === "undefined" ? graph.data[index].y : chartReduction.fullValues(graph, index);
      return { samples: graph.data.reduce((sum, trace, index) => sum + values(index).length, 0), drawn: graph.data.reduce((sum, trace) => sum + trace.y.length, 0) };
    });
    const unpack = await page.evaluate(async () => {
      if (typeof chartReduction === "undefined") return 0;
      const data = chartReduction.exportData(document.getElementById("can-scope-chart"));
      const start = performance.now();
      const columns = [];
      for (const [index, trace] of data.entries()) {
        if (!chartSamples.isPacked(trace)) continue;
        const times = trace.packed.times_of === undefined ? null : columns[trace.packed.times_of].x;
        columns[index] = await chartSamples.unpack(trace.packed, times);
      }
      return performance.now() - start;
    });
    const zoom = await page.evaluate(async (gpuDone) => {
      const graph = document.getElementById("can-scope-chart");
      const axis = graph._fullLayout.xaxis;
      const [low, high] = axis.range.map((value) => axis.r2l(value));
      const start = performance.now();
      await Plotly.relayout(graph, { "xaxis.range": [axis.l2r(low + 0.45 * (high - low)), axis.l2r(low + 0.55 * (high - low))] });
      return (await eval(gpuDone)) - start;
    }, GPU_DONE);
    const reset = await page.evaluate(async (gpuDone) => {
      const graph = document.getElementById("can-scope-chart");
      const updates = { "xaxis.autorange": true };
      for (const key of Object.keys(graph.layout)) if (/^yaxis\d*$/.test(key)) updates[`${key}.autorange`] = true;
      const start = performance.now();
      await Plotly.relayout(graph, updates);
      return (await eval(gpuDone)) - start;
    }, GPU_DONE);
    const memory = processMemory();
    if (problems.length) throw new Error(problems.join("\n"));
    await context.close();
    return { open, zoom, reset, unpack, ...memory, ...shown };
  } finally {
    await browser.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const dir = makeTempDir("tolvane-reduction-bench-");
const cases = [];
for (const size of sizes) {
  const started = Date.now();
  const report = writeReport(dir, size);
  console.log(`${size}: report written in ${Date.now() - started} ms, ${(fs.statSync(report).size / 1e6).toFixed(1)} MB`);
  cases.push({ size, mode: "as written", report });
  const plain = plainSizes.has(size) ? writePlainReport(dir, size) : report;
  if (plain !== report) cases.push({ size, mode: "plain", report: plain });
  if (wholeSizes.has(size)) cases.push({ size, mode: "plain, whole", report: withoutChartReduction(plain) });
}

const results = new Map(cases.map((entry) => [entry, []]));
for (let run = 0; run < runs; run += 1) {
  for (const entry of cases) {
    const result = await measure(entry.report);
    results.get(entry).push(result);
    console.log(`run ${run + 1} ${entry.size} ${entry.mode}: ${JSON.stringify(result, (key, value) =>
      typeof value === "number" ? Math.round(value) : value)}`);
  }
}

console.log("\n| report | form | samples (drawn) | page MB | open s | unpack ms | zoom ms | reset ms | renderer MB | GPU MB |");
console.log("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|");
for (const entry of cases) {
  const all = results.get(entry);
  const pick = (key) => median(all.map((result) => result[key]));
  const spread = (key, scale, digits) => {
    const values = all.map((result) => result[key] / scale);
    return `${(pick(key) / scale).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;
  };
  console.log(`| ${entry.size} | ${entry.mode} | ${all[0].samples.toLocaleString("en-US")} (${all[0].drawn.toLocaleString("en-US")}) | ` +
    `${(fs.statSync(entry.report).size / 1e6).toFixed(1)} | ${spread("open", 1000, 1)} | ${pick("unpack").toFixed(0)} | ${spread("zoom", 1, 0)} | ` +
    `${spread("reset", 1, 0)} | ${pick("renderer").toFixed(0)} | ${pick("gpu").toFixed(0)} |`);
}
