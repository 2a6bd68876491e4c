// Opens a large report in headless Chromium and times what a reader waits for: the page from
// navigation to the first frame painted after the chart was drawn and the viewer ran, a language switch, and the collaboration
// export up to the download. Usage:
//   TOLVANE_CLI=build/release/src/cli/tolvane-can-cli node bench/browser_report_bench.mjs [runs]
// The report has 6 signals with 1,000,002 samples in all (3 messages x 166,667 frames,
// 2 signals each, the messages taking turns every millisecond) and absolute times.
import fs from "node:fs";
import path from "node:path";
import { fileUrl, launchBrowser, openContext } from "../tests/browser/support/browser.mjs";
import { makeTempDir, runCli } from "../tests/browser/support/report.mjs";

const FRAMES_PER_MESSAGE = 166667;
const runs = Number(process.argv[2] || 3);

function writeFixtures(dir) {
  const dbc = ['VERSION ""', "", "NS_ :", "", "BS_:", "", "BU_: ECU", ""];
  for (let m = 0; m < 3; m += 1) {
    dbc.push(`BO_ ${256 + m} Bench${m}: 8 ECU`,
      ` SG_ Wave${m} : 0|16@1+ (0.01,0) [0|655.35] "" Vector__XXX`,
      ` SG_ Step${m} : 16|8@1+ (1,0) [0|255] "" Vector__XXX`, "");
  }
  const definition = path.join(dir, "bench.dbc");
  fs.writeFileSync(definition, dbc.join("\n"));
  const log = path.join(dir, "bench.asc");
  const out = fs.openSync(log, "w");
  const date = "Sat Mar 01 14:05:09.000 2025";
  fs.writeSync(out, `date ${date}\nbase hex  timestamps absolute\nBegin Triggerblock ${date}\n`);
  const hex = (value) => value.toString(16).toUpperCase().padStart(2, "0");
  let chunk = "";
  for (let i = 0; i < FRAMES_PER_MESSAGE; i += 1) {
    for (let m = 0; m < 3; m += 1) {
      const time = (i * 3 + m) * 0.001;
      const wave = Math.round(30000 + 20000 * Math.sin(i / (500 + 200 * m)));
      const step = Math.floor(i / (1000 * (m + 1))) % 256;
      chunk += `   ${time.toFixed(6)} 1  ${(256 + m).toString(16)}  Rx   d 8 ${hex(wave & 0xff)} ${hex(wave >> 8)} ${hex(step)} 00 00 00 00 00\n`;
    }
    if (chunk.length > 1 << 20) { fs.writeSync(out, chunk); chunk = ""; }
  }
  fs.writeSync(out, chunk + "End TriggerBlock\n");
  fs.closeSync(out);
  return { definition, log };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const dir = makeTempDir("tolvane-browser-bench-");
const fixtures = writeFixtures(dir);
const report = path.join(dir, "bench_report.html");
let started = Date.now();
runCli({ ...fixtures, signals: ["Wave0", "Step0", "Wave1", "Step1", "Wave2", "Step2"], output: report });
console.log(`report written in ${Date.now() - started} ms, ${(fs.statSync(report).size / 1e6).toFixed(1)} MB`);

const log = (what) => process.env.BENCH_TRACE && console.log(`${new Date().toISOString()} ${what}`);
const browser = await launchBrowser();
const results = { open: [], language: [], export: [] };
for (let run = 0; run < runs; run += 1) {
  const { context, problems } = await openContext(browser);
  const page = await context.newPage();
  log("goto");
  await page.goto(fileUrl(report), { timeout: 300000 });
  log("loaded");
  const samples = await page.evaluate(() => document.getElementById("can-scope-chart").data
    .reduce((sum, trace) => sum + trace.y.length, 0));
  // The chart is drawn and the viewer has run once the page has loaded; the next painted frame
  // shows them. Measured from navigation start.
  results.open.push(await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now()))))));

  results.language.push(await page.evaluate(() => new Promise((resolve) => {
    const start = performance.now();
    document.querySelector('[data-language="en"]').click();
    requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - start)));
  })));

  started = Date.now();
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: 300000 }),
    page.locator("[data-export-remarks]").click()]);
  await download.path();
  log("downloaded");
  results.export.push(Date.now() - started);
  if (problems.length) throw new Error(problems.join("\n"));
  if (samples !== 6 * FRAMES_PER_MESSAGE) throw new Error(`unexpected sample count ${samples}`);
  await context.close();
  log("closed");
}
await browser.close();

for (const [name, values] of Object.entries(results)) {
  console.log(`${name}: median ${median(values).toFixed(0)} ms (runs: ${values.map((v) => v.toFixed(0)).join(", ")})`);
}
