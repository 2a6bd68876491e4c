// Opens reports of one log with 1, 24, 120 and every signal in headless Chromium (WebGL in
// software, 1400 x 900) and prints, per report: the time from navigation until every sample
// is drawn (the packed ones unpacked) and the viewer has run, against the one-signal report;
// the plot's share of the chart's width; the layout the report opened in; the tab's memory
// (resident memory of the renderer and GPU processes, and the page's JavaScript heap) at once,
// and settled, once the garbage of opening is collected; and the time of a zoom into the middle
// half and of a reset.
// Usage:
//   TOLVANE_CLI=build/release/src/cli/tolvane-can-cli \
//     node bench/browser_signal_count_bench.mjs LOG.asc DEFINITION.dbc [COUNTS] [RUNS]
// COUNTS is a comma-separated list ("1,24,120,all" by default); the signals are the
// definition's in order, the first one alone for 1. The log comes from bench/tools/generate_log.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileUrl, launchBrowser, openContext } from "../tests/browser/support/browser.mjs";
import { makeTempDir, runCli } from "../tests/browser/support/report.mjs";

const [logPath, definitionPath, countList = "1,24,120,all", runList = "2"] = process.argv.slice(2);
if (!logPath || !definitionPath) {
  console.error("usage: node bench/browser_signal_count_bench.mjs LOG.asc DEFINITION.dbc [COUNTS] [RUNS]");
  process.exit(2);
}
const runs = Number(runList);

// "Message.Signal" of every signal of the definition, in its order.
function signalKeys(definition) {
  const keys = [];
  let message = null;
  for (const line of fs.readFileSync(definition, "utf8").split("\n")) {
    const bo = /^BO_\s+\d+\s+(\w+)\s*:/.exec(line);
    if (bo) message = bo[1];
    const sg = /^\s+SG_\s+(\w+)/.exec(line);
    if (sg && message) keys.push(`${message}.${sg[1]}`);
  }
  return keys;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Resident memory in MB of the renderer and GPU processes that this script started (one page
// is open at a time): all of them (`total`, spare renderers included), and the largest
// renderer, the page's, with the GPU process (`page`).
function tabMemory(ancestorPid) {
  const lines = execFileSync("ps", ["-eo", "pid,ppid,rss,args"], { encoding: "utf8" }).split("\n");
  const children = new Set([ancestorPid]);
  let total = 0;
  for (let changed = true; changed;) {
    changed = false;
    for (const line of lines) {
      const [pid, ppid] = line.trim().split(/\s+/).map(Number);
      if (children.has(ppid) && !children.has(pid)) {
        children.add(pid);
        changed = true;
      }
    }
  }
  let renderer = 0;
  let gpu = 0;
  for (const line of lines) {
    const fields = line.trim().split(/\s+/);
    const pid = Number(fields[0]);
    const args = fields.slice(3).join(" ");
    if (!children.has(pid) || !/--type=(renderer|gpu-process)/.test(args)) continue;
    const rss = Number(fields[2]);
    total += rss;
    if (args.includes("--type=gpu-process")) gpu += rss;
    else renderer = Math.max(renderer, rss);
  }
  return { total: total / 1024, page: (renderer + gpu) / 1024 };
}

const keys = signalKeys(definitionPath);
const counts = countList.split(",").map((count) => (count === "all" ? keys.length : Number(count)));
const dir = makeTempDir("tolvane-signal-count-bench-");
const reports = counts.map((count) => {
  const output = path.join(dir, `report_${count}.html`);
  const started = Date.now();
  runCli({ log: logPath, definition: definitionPath, signals: keys.slice(0, count), output });
  console.log(`${count} signals: report written in ${Date.now() - started} ms, ` +
    `${(fs.statSync(output).size / 1e6).toFixed(1)} MB`);
  return { count, output };
});

const browser = await launchBrowser(["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]);
const rows = [];
for (const { count, output } of reports) {
  const result = { open: [], zoom: [], reset: [], memory: [], heap: [], settled: [], settledHeap: [], share: 0,
    layout: "", traces: 0 };
  for (let run = 0; run < runs; run += 1) {
    const { context, problems } = await openContext(browser, { viewport: { width: 1400, height: 900 } });
    const page = await context.newPage();
    page.setDefaultTimeout(600000);
    await page.goto(fileUrl(output), { timeout: 600000 });
    // Until the packed samples are drawn (or at once without any), then two frames.
    result.open.push(await page.evaluate(() => {
      const graph = document.getElementById("can-scope-chart");
      const ready = chartReduction.samplesReady(graph) || Promise.resolve(true);
      return ready.then(() => new Promise((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())))));
    }));
    Object.assign(result, await page.evaluate(() => {
      const graph = document.getElementById("can-scope-chart");
      return {
        share: graph._fullLayout.xaxis._length / graph.clientWidth,
        layout: chartLanes.mode(graph),
        traces: graph.data.length,
      };
    }));
    result.memory.push(tabMemory(process.pid).total);
    result.heap.push(await page.evaluate(() => performance.memory.usedJSHeapSize / 1048576));
    // Once the garbage of opening is collected: the page's renderer and the GPU process, and
    // the JavaScript heap as the engine counts it (typed arrays' contents are outside it).
    const session = await context.newCDPSession(page);
    await session.send("HeapProfiler.enable");
    for (let collection = 0; collection < 2; collection += 1) await session.send("HeapProfiler.collectGarbage");
    await page.waitForTimeout(1000);
    result.settled.push(tabMemory(process.pid).page);
    result.settledHeap.push((await session.send("Runtime.getHeapUsage")).usedSize / 1048576);
    await session.detach();
    const timed = (update) => page.evaluate((update) => {
      const graph = document.getElementById("can-scope-chart");
      const start = performance.now();
      const updates = update === "reset" ? { "xaxis.autorange": true } : (() => {
        const [low, high] = graph._fullLayout.xaxis.range.map((end) => graph._fullLayout.xaxis.r2l(end));
        const quarter = (high - low) / 4;
        return { "xaxis.range": [low + quarter, high - quarter].map((end) => graph._fullLayout.xaxis.l2r(end)) };
      })();
      return Promise.resolve(Plotly.relayout(graph, updates)).then(() => new Promise((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - start)))));
    }, update);
    result.zoom.push(await timed("zoom"));
    result.reset.push(await timed("reset"));
    if (problems.length) throw new Error(problems.join("\n"));
    await context.close();
  }
  rows.push({ count, ...result });
}
await browser.close();

const base = median(rows[0].open);
console.log("| signals | traces | layout | open ms | vs first | plot share | tab MB | JS heap MB | " +
  "settled: page + GPU MB | settled: JS heap MB | zoom ms | reset ms |");
console.log("|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
for (const row of rows) {
  const open = median(row.open);
  console.log(`| ${row.count} | ${row.traces} | ${row.layout} | ${open.toFixed(0)} | ${(open / base).toFixed(2)}x | ` +
    `${(100 * row.share).toFixed(0)} % | ${median(row.memory).toFixed(0)} | ${median(row.heap).toFixed(0)} | ` +
    `${median(row.settled).toFixed(0)} | ${median(row.settledHeap).toFixed(0)} | ` +
    `${median(row.zoom).toFixed(0)} | ${median(row.reset).toFixed(0)} |`);
}
