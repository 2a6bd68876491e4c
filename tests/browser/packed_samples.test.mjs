// Large traces stored packed in the page: every sample as the plain form writes it, what the
// chart is handed, the export's copy, and a browser that cannot unpack them.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { before, describe, it } from "node:test";
import { fileUrl, openReport, samplesReady } from "./support/browser.mjs";
import { clickButton, setXRange } from "./support/chart.mjs";
import { drawnData, makeTempDir, runCli, writePlainForm } from "./support/report.mjs";
import { useBrowser } from "./support/suite.mjs";

const DATE = "Sat Mar 01 14:05:09.000 2025";
const GOLDENS = path.join(path.dirname(fileURLToPath(import.meta.url)), "../data/report/packed_goldens.json");

// Drive: a classic message every millisecond for 12 s (a status signal with a value table, a
// scaled speed, a temperature with an offset). Meter: a CAN FD message with an extended
// identifier every 0.2 ms for 14 s, 70,000 frames (five blocks): random 32-bit energy in
// 0.001 kJ (integers times a factor), random 24-bit drift × 0.3 + 0.7 (doubles) and an
// 18-bit counter (more distinct values than a value table holds).
const DBC = `VERSION ""

BU_: ECU

BO_ 256 Drive: 8 ECU
 SG_ Mode : 0|2@1+ (1,0) [0|3] "" Vector__XXX
 SG_ Speed : 8|16@1+ (0.125,0) [0|8191.875] "rpm" Vector__XXX
 SG_ Temp : 24|8@1+ (1,-40) [-40|215] "degC" Vector__XXX

BO_ 2147484160 Meter: 32 ECU
 SG_ Energy : 0|32@1+ (0.001,0) [0|4294967.295] "kJ" Vector__XXX
 SG_ Drift : 32|24@1+ (0.3,0.7) [0.7|5033165.2] "" Vector__XXX
 SG_ Counter : 64|18@1+ (1,0) [0|262143] "" Vector__XXX

VAL_ 256 Mode 0 "Off" 1 "Idle" 2 "Run" 3 "Fault" ;
`;
const SIGNALS = ["Mode", "Speed", "Temp", "Energy", "Drift", "Counter"];
const MODE_NAMES = ["Off", "Idle", "Run", "Fault"];

// mulberry32: numbers in [0, 1), random enough that 70,000 draws of 32 bits hardly repeat.
function randomSource(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const hex = (bytes) => bytes.map((value) => value.toString(16).toUpperCase().padStart(2, "0")).join(" ");
const littleEndian = (value, count) => Array.from({ length: count }, (_, i) => Math.floor(value / 256 ** i) % 256);

// `timeText(seconds)` writes each frame time: six decimals as loggers write them, or more.
// `outOfOrder`: some frames stand a few lines later than their time, as a logger with more
// than one receive queue writes them, so the traces' times step back now and then.
function writeLog(file, timeText, outOfOrder = false) {
  const random = randomSource(4242);
  const frames = [];
  for (let i = 0; i < 12000; i += 1) {
    const time = i * 0.001 + Math.floor(random() * 300) * 1e-6;
    const speed = Math.floor(random() * 65536);
    const payload = [Math.floor(i / 37) % 4, ...littleEndian(speed, 2), Math.floor(random() * 256), 0, 0, 0, 0];
    frames.push([time, `${timeText(time)} 1  100             Rx   d 8 ${hex(payload)}`]);
  }
  for (let i = 0; i < 70000; i += 1) {
    const time = i * 0.0002 + 0.00005 + Math.floor(random() * 40) * 1e-6;
    const payload = [...littleEndian(Math.floor(random() * 2 ** 32), 4), ...littleEndian(Math.floor(random() * 2 ** 24), 3), 0,
      ...littleEndian(i % 2 ** 18, 3), ...new Array(21).fill(0)];
    frames.push([time, `${timeText(time)} CANFD   1 Rx        200x  Meter                            1 0 d 32 ${hex(payload)}`]);
  }
  frames.sort((a, b) => a[0] - b[0]);
  if (outOfOrder) {
    for (let i = 0; i + 40 < frames.length; i += 997) frames.splice(i + 40, 0, ...frames.splice(i, 1));
  }
  const lines = [`date ${DATE}`, "base hex  timestamps absolute", `Begin Triggerblock ${DATE}`,
    ...frames.map(([, line]) => "   " + line), "End TriggerBlock", ""];
  fs.writeFileSync(file, lines.join("\n"));
}

// The report (packed) and its plain form, for one log and time base.
function writeReports(dir, name, log, definition, relativeTime) {
  const request = { log, definition, signals: SIGNALS, output: path.join(dir, `${name}.html`), relativeTime };
  runCli(request);
  return { packed: request.output, plain: writePlainForm(request) };
}

// Every sample of every trace, as the page holds it once unpacked (times as the plain form
// writes them), and the descriptors of the packed ones.
async function unpackedData(page) {
  assert.equal(await samplesReady(page), true);
  return page.evaluate(() => chartReduction.fullData(document.getElementById("can-scope-chart"))
    .map((trace) => ({ name: trace.name, x: Array.from(trace.x), y: Array.from(trace.y) })));
}

function packedModes(text) {
  return drawnData(text).map((trace) => trace.packed &&
    [trace.packed.time, trace.packed.values, trace.packed.times_of === undefined ? null : trace.packed.times_of]);
}

// What plotly holds of each trace: the samples shown and their hover readouts.
async function shownData(page) {
  return page.evaluate(() => document.getElementById("can-scope-chart").data.map((trace) => ({
    x: Array.from(trace.x), y: Array.from(trace.y), customdata: trace.customdata ? Array.from(trace.customdata) : null,
    hovertemplate: trace.hovertemplate, type: trace.type,
  })));
}

describe("packed samples", () => {
  const browser = useBrowser();
  let reports;
  before(() => {
    const dir = makeTempDir();
    const definition = path.join(dir, "packed.dbc");
    fs.writeFileSync(definition, DBC);
    const log = path.join(dir, "packed.asc");
    writeLog(log, (time) => time.toFixed(6));
    // Nanosecond times: in seconds they are no whole microseconds, as dates they are rounded.
    const fineLog = path.join(dir, "fine.asc");
    writeLog(fineLog, (time) => (time + 1.23e-7).toFixed(9));
    const disorderedLog = path.join(dir, "disordered.asc");
    writeLog(disorderedLog, (time) => time.toFixed(6), true);
    reports = {
      outOfOrder: writeReports(dir, "out_of_order", disorderedLog, definition, false),
      absolute: writeReports(dir, "absolute", log, definition, false),
      relative: writeReports(dir, "relative", log, definition, true),
      fineRelative: writeReports(dir, "fine_relative", fineLog, definition, true),
      fineAbsolute: writeReports(dir, "fine_absolute", fineLog, definition, false),
    };
  });

  it("packs the large traces in every form and unpacks every sample as the plain form writes it", async () => {
    const micro = "microseconds";
    const modes = [[micro, "table", null], [micro, "table", 0], [micro, "table", 0],
      [micro, "scaled", null], [micro, "float64", 3], [micro, "scaled", 3]];
    const cases = [
      { name: "outOfOrder", modes },
      { name: "absolute", modes },
      { name: "relative", modes },
      { name: "fineRelative", modes: modes.map(([, values, timesOf]) => ["float64", values, timesOf]) },
      { name: "fineAbsolute", modes },
    ];
    for (const { name, modes: expected } of cases) {
      const { packed, plain } = reports[name];
      const packedText = fs.readFileSync(packed, "utf8");
      assert.deepEqual(packedModes(packedText), expected, name);
      const plainTraces = drawnData(fs.readFileSync(plain, "utf8"));
      assert.ok(plainTraces.every((trace) => Array.isArray(trace.x) && !trace.packed), name);
      const ratio = JSON.stringify(plainTraces).length / JSON.stringify(drawnData(packedText)).length;
      assert.ok(ratio > 3, `${name}: the packed samples take a third of the plain ones' text at most (${ratio})`);

      const { page } = await browser.open(packed);
      const unpacked = await unpackedData(page);
      assert.deepEqual(unpacked.map((trace) => trace.name), plainTraces.map((trace) => trace.name), name);
      unpacked.forEach((trace, index) => {
        assert.equal(trace.x.length, plainTraces[index].x.length, `${name} ${trace.name}`);
        assert.deepEqual(trace.x, plainTraces[index].x, `${name} ${trace.name}: times`);
        assert.deepEqual(trace.y, plainTraces[index].y, `${name} ${trace.name}: values`);
      });
      // The status signal's readouts follow its shown samples.
      const mode = (await shownData(page))[0];
      assert.deepEqual(mode.customdata, mode.y.map((value) => `${value} (${MODE_NAMES[value]})`), name);
    }
  });

  it("unpacks each golden descriptor of the writer to its very samples", async () => {
    // The goldens pin the writer's text (packed_samples_test.cpp): the page's unpacker is the one
    // reader of that form, and gives back every time and value bit for bit.
    const { goldens } = JSON.parse(fs.readFileSync(GOLDENS, "utf8"));
    const { page } = await browser.open(reports.relative.packed);
    const problems = await page.evaluate(async (goldens) => {
      const number = (value) => (value === "NaN" ? NaN : value === "-0" ? -0 : value);
      const samplesOf = (golden) => {
        if (golden.samples) return golden.samples.map(([time, value]) => [number(time), number(value)]);
        const { count, microseconds_step: microseconds, first, distinct, step } = golden.ramp;
        return Array.from({ length: count }, (_, i) => [(i * microseconds) / 1e6, (first + (i % distinct)) * step]);
      };
      const found = [];
      const unpacked = [];
      for (const golden of goldens) {
        const expected = samplesOf(golden);
        const shared = golden.times_of === undefined ? null : unpacked[golden.times_of].x;
        const { x, y } = await chartSamples.unpack(JSON.parse(golden.packed), shared);
        unpacked.push({ x, y });
        if (x.length !== expected.length || y.length !== expected.length) found.push(`${golden.name}: ${y.length} samples`);
        expected.forEach(([time, value], i) => {
          const shownTime = golden.x_texts ? chartSamples.dateText(x[i]) : x[i];
          const wantedTime = golden.x_texts ? golden.x_texts[i] : time;
          if (!Object.is(shownTime, wantedTime)) found.push(`${golden.name}: time ${i} is ${shownTime}, not ${wantedTime}`);
          if (!Object.is(y[i], value)) found.push(`${golden.name}: value ${i} is ${y[i]}, not ${value}`);
        });
      }
      return found.slice(0, 10);
    }, goldens);
    assert.deepEqual(problems, []);
  });

  it("hands the chart the very samples, readouts and axes of the plain form", async () => {
    for (const name of ["absolute", "relative"]) {
      const { page: packedPage } = await browser.open(reports[name].packed);
      const { page: plainPage } = await browser.open(reports[name].plain);
      const range = await plainPage.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis.range);
      assert.deepEqual(await packedPage.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis.range),
        range, name);
      // A short range shows every sample in it: both pages hand plotly the same ones.
      const [low] = range;
      const short = typeof low === "number" ? [3.2, 3.23] : ["2025-03-01 14:05:12.2", "2025-03-01 14:05:12.23"];
      for (const page of [packedPage, plainPage]) {
        await clickButton(page, '[data-language="en"]');
        await setXRange(page, short);
      }
      const packedShown = await shownData(packedPage);
      const plainShown = await shownData(plainPage);
      assert.ok(packedShown[3].x.length > 100 && packedShown[0].x.length > 20, name);
      assert.deepEqual(packedShown, plainShown, name);
    }
  });

  it("exports the packed form, and the copy unpacks the same samples", async () => {
    // The browser as it is, and one without the base64 methods of Uint8Array.
    for (const withoutBase64 of [false, true]) {
      const context = await browser.newContext();
      if (withoutBase64) {
        await context.addInitScript(() => {
          delete Uint8Array.fromBase64;
          delete Uint8Array.prototype.toBase64;
        });
      }
      const page = await openReport(context, reports.absolute.packed);
      // Unpacked, the page has let go of its drawing script's text: the copy's blocks come from
      // the bytes it kept.
      assert.equal(await page.evaluate(() => [...document.scripts].some((script) => script.text.includes('"blocks":['))),
        false);
      await setXRange(page, ["2025-03-01 14:05:11", "2025-03-01 14:05:15"]);
      const [download] = await Promise.all([page.waitForEvent("download"), page.locator("[data-export-remarks]").click()]);
      const copyPath = path.join(makeTempDir("tolvane-export-"), download.suggestedFilename());
      await download.saveAs(copyPath);

      const written = drawnData(fs.readFileSync(reports.absolute.packed, "utf8"));
      const exported = drawnData(fs.readFileSync(copyPath, "utf8"));
      assert.deepEqual(exported.map((trace) => [trace.packed, trace.x, trace.type]), written.map((trace) => [trace.packed, trace.x, trace.type]));
      assert.ok(exported.every((trace) => trace.customdata === undefined), "no readouts of shown samples in the copy");

      const { page: copy } = await browser.open(copyPath);
      assert.deepEqual(await copy.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis.range),
        await page.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis.range));
      assert.deepEqual(await unpackedData(copy), await unpackedData(page));
      const mode = (await shownData(copy))[0];
      assert.deepEqual(mode.customdata, mode.y.map((value) => `${value} (${MODE_NAMES[value]})`));
    }
  });

  it("says in the chart area, in the page's language, when the browser cannot unpack the samples", async () => {
    const damaged = reports.relative.packed.replace(/\.html$/, "_damaged.html");
    const text = fs.readFileSync(reports.relative.packed, "utf8");
    const block = text.indexOf('"blocks":["') + '"blocks":["'.length;
    fs.writeFileSync(damaged, text.slice(0, block) + "AAAA" + text.slice(block + 4));
    const cases = [
      { name: "no DecompressionStream", report: reports.relative.packed, init: () => { delete window.DecompressionStream; } },
      { name: "a damaged block", report: damaged, init: () => {} },
    ];
    for (const { name, report, init } of cases) {
      const context = await browser.newContext();
      await context.addInitScript(init);
      const page = await context.newPage();
      await page.goto(fileUrl(report));
      assert.equal(await samplesReady(page), false, name);
      const shown = () => page.evaluate(() => {
        const message = document.querySelector(".chart [role=alert]");
        return { text: message && message.textContent, chartHidden: document.getElementById("can-scope-chart").style.display === "none" };
      });
      assert.deepEqual(await shown(), { text: await page.evaluate(() => translations["zh-CN"].chart_unpack_failed), chartHidden: true }, name);
      await clickButton(page, '[data-language="en"]');
      assert.deepEqual(await shown(), { text: "This browser cannot unpack the samples of this report. Open it in a current Chrome, Edge, Firefox or Safari.", chartHidden: true }, name);
    }
  });

  it("says it is unpacking, with its progress, until every sample is drawn, and only then ready", async () => {
    const context = await browser.newContext();
    // Inflated blocks wait until the test lets them through.
    await context.addInitScript(() => {
      const arrayBuffer = Response.prototype.arrayBuffer;
      let release;
      const gate = new Promise((resolve) => {
        release = resolve;
      });
      window.releaseUnpacking = release;
      Response.prototype.arrayBuffer = function afterGate() {
        return gate.then(() => arrayBuffer.call(this));
      };
    });
    const page = await context.newPage();
    await page.goto(fileUrl(reports.absolute.packed));
    await page.waitForFunction(() => typeof translations !== "undefined" && document.querySelector(".live").textContent.length > 0 &&
      document.querySelector(".live").getAttribute("data-i18n") === "unpacking");
    const badge = () => page.evaluate(() => ({ key: document.querySelector(".live").getAttribute("data-i18n"),
      text: document.querySelector(".live").textContent }));
    assert.deepEqual(await badge(), { key: "unpacking", text: await page.evaluate(() => translations["zh-CN"].unpacking) + " 0 %" });
    await clickButton(page, '[data-language="en"]');
    assert.deepEqual(await badge(), { key: "unpacking", text: "● UNPACKING SAMPLES 0 %" });
    await page.evaluate(() => window.releaseUnpacking());
    assert.equal(await samplesReady(page), true);
    assert.deepEqual(await badge(), { key: "ready", text: "● READY" });
    await clickButton(page, '[data-language="ja"]');
    assert.deepEqual(await badge(), { key: "ready", text: await page.evaluate(() => translations.ja.ready) });
  });
});
