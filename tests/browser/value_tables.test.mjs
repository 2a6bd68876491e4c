// Value texts of status signals: axis ticks, hover and measurement readouts, the export, and
// texts that carry markup.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { before, describe, it } from "node:test";
import { openReport } from "./support/browser.mjs";
import { clickButton, clickSample, resultLine, samplePosition } from "./support/chart.mjs";
import { makeTempDir, runCli, writeDemoFixtures } from "./support/report.mjs";
import { useBrowser } from "./support/suite.mjs";

const examples = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../examples");

// The tick labels of one y axis as drawn.
async function tickTexts(page, axis = "y") {
  return page.evaluate((axis) => Array.from(
    document.querySelectorAll(`#can-scope-chart .yaxislayer-above .${axis}tick text, ` +
      `#can-scope-chart .overaxes-above .${axis}tick text`), (node) => node.textContent), axis);
}

// The unified hover label's text with the pointer over one sample.
async function hoverTextAt(page, traceIndex, sampleIndex) {
  const { x, y } = await samplePosition(page, traceIndex, sampleIndex);
  await page.mouse.move(x, y);
  await page.waitForFunction(() => document.querySelector("#can-scope-chart .hoverlayer .legend, #can-scope-chart .hoverlayer .hovertext"));
  return page.evaluate(() => document.querySelector("#can-scope-chart .hoverlayer").textContent);
}

// The first sample of a trace whose value is `value`, after the first sample.
async function sampleWithValue(page, traceIndex, value) {
  return page.evaluate(([traceIndex, value]) =>
    document.getElementById("can-scope-chart").data[traceIndex].y.indexOf(value, 1), [traceIndex, value]);
}

// Zooms the time axis to a few samples around one, so that a pointer picks it alone.
async function zoomTo(page, traceIndex, sampleIndex) {
  await page.evaluate(([traceIndex, sampleIndex]) => {
    const x = document.getElementById("can-scope-chart").data[traceIndex].x;
    const at = (i) => x[Math.max(0, Math.min(x.length - 1, i))];
    return Plotly.relayout("can-scope-chart", { "xaxis.range": [at(sampleIndex - 2), at(sampleIndex + 2)] });
  }, [traceIndex, sampleIndex]);
}

describe("value tables of the demo gear position", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    const dir = makeTempDir();
    report = runCli({ log: path.join(examples, "demo.asc"), definition: path.join(examples, "demo.dbc"),
      signals: ["GearPosition", "VehicleSpeed"], output: path.join(dir, "gear.html") });
  });

  it("labels the axis ticks \"text (value)\" and keeps the other axis numeric", async () => {
    const { page } = await browser.open(report);
    const gearTicks = await tickTexts(page, "y");
    assert.ok(gearTicks.length >= 5, gearTicks.join("|"));
    for (const tick of gearTicks) assert.match(tick, /^(N|[1-6]|R) \([0-7]\)$/);
    assert.ok(gearTicks.includes("N (0)") && gearTicks.includes("3 (3)"), gearTicks.join("|"));
    for (const tick of await tickTexts(page, "y2")) assert.match(tick, /^[\d.,−-]+$/);
  });

  it("shows \"value (text)\" in the hover readout, in every language", async () => {
    const { page } = await browser.open(report);
    const third = await sampleWithValue(page, 0, 3);
    assert.ok(third > 0);
    await clickButton(page, '[data-language="en"]');
    assert.match(await hoverTextAt(page, 0, third), /Value：3 \(3\)/);
    const neutral = await sampleWithValue(page, 0, 0);
    await clickButton(page, '[data-language="ja"]');
    const japanese = await hoverTextAt(page, 0, neutral);
    const valueWord = await page.evaluate(() => translations.ja.value);
    assert.ok(japanese.includes(valueWord + "：0 (N)"), japanese);
    // The unified hover lists the speed after the gear, as a number with its unit.
    assert.match(japanese, new RegExp(valueWord + "：[\\d.,]+ km/h$"));
  });

  it("names the value text in the two-point measurement", async () => {
    const { page } = await browser.open(report);
    await clickButton(page, '[data-language="en"]');
    const first = await sampleWithValue(page, 0, 1);
    const second = first + 1;
    await zoomTo(page, 0, first);
    await clickButton(page, "[data-start-point-measurement]");
    await clickSample(page, 0, first);
    await clickSample(page, 0, second);
    const { text } = await resultLine(page);
    const secondValue = await page.evaluate((i) => document.getElementById("can-scope-chart").data[0].y[i], second);
    assert.match(text, /Value：1 \(1\)/);
    assert.ok(text.includes(`Value：${secondValue} (`), text);
    assert.match(text, new RegExp(`Value difference ${secondValue - 1}$`));
  });

  it("exports the tables without per-sample texts, and the copy shows them again", async () => {
    const { page, context } = await browser.open(report);
    const [download] = await Promise.all([page.waitForEvent("download"), page.locator("[data-export-remarks]").click()]);
    const target = path.join(makeTempDir("tolvane-export-"), download.suggestedFilename());
    await download.saveAs(target);
    const copyText = fs.readFileSync(target, "utf8");
    assert.ok(copyText.includes('"value_table":[[0,"N"],[1,"1"]'), "the table travels with the trace");
    assert.ok(!copyText.includes('"customdata":['), "no per-sample texts in the copy");

    const copy = await openReport(context, target);
    assert.ok((await tickTexts(copy, "y")).includes("N (0)"));
    assert.match(await hoverTextAt(copy, 0, await sampleWithValue(copy, 0, 3)), /：3 \(3\)/);
  });
});

describe("value texts with markup and scaling", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    const dir = makeTempDir();
    const fixtures = writeDemoFixtures(dir);
    // CoolantTemp is raw - 40: the texts of raw 60 and 61 stand at 20 and 21 degC.
    fs.appendFileSync(fixtures.definition,
      'VAL_ 256 CoolantTemp 60 "<b>warm</b>" 61 "hot & \\"dry\\"" ;\n');
    report = runCli({ ...fixtures, signals: ["CoolantTemp"], output: path.join(dir, "coolant.html"), relativeTime: true });
  });

  it("places texts at the decoded values and shows markup as text", async () => {
    const { page } = await browser.open(report);
    assert.deepEqual(await tickTexts(page, "y"), ["<b>warm</b> (20)", 'hot & "dry" (21)']);
    const warm = await sampleWithValue(page, 0, 20);
    assert.match(await hoverTextAt(page, 0, warm), /<b>warm<\/b>\)/);
    assert.equal(await page.evaluate(() => document.querySelector("#can-scope-chart b")), null);
  });

  for (const layout of ["overlay", "lanes"]) {
    it(`measures with the unit before the value text: ${layout}`, async () => {
      const { page } = await browser.open(report);
      // Found in the overlay, where y is the true value; lanes keep the samples in place.
      const warm = await sampleWithValue(page, 0, 20);
      const hot = await sampleWithValue(page, 0, 21);
      await clickButton(page, `[data-chart-layout="${layout}"]`);
      await page.waitForFunction((mode) => chartLanes.mode(document.getElementById("can-scope-chart")) === mode, layout);
      await clickButton(page, '[data-language="en"]');
      await clickButton(page, "[data-start-point-measurement]");
      await clickSample(page, 0, warm);
      await clickSample(page, 0, hot);
      const { html } = await resultLine(page);
      assert.ok(html.includes("Value：<strong>20 degC (&lt;b&gt;warm&lt;/b&gt;)</strong>"), html);
      assert.ok(html.includes("Value：<strong>21 degC (hot &amp; \"dry\")</strong>"), html);
      assert.ok(html.endsWith("Value difference <strong>1 degC</strong>"), html);
      assert.equal(await page.evaluate(() => document.querySelector("[data-measurement-result] b")), null);
    });
  }
});

// A status signal long enough to be drawn reduced: the readouts must follow the shown samples.
function writeLongStatusLog(dir) {
  const definition = path.join(dir, "status.dbc");
  fs.writeFileSync(definition, 'BO_ 256 Engine: 8 ECU\n SG_ Mode : 0|8@1+ (1,0) [0|3] "" X\n' +
    ' SG_ Speed : 8|8@1+ (1,0) [0|255] "" X\n' +
    'VAL_ 256 Mode 0 "Off" 1 "Idle" 2 "Run" 3 "Fault" ;\n');
  const lines = ["date Sat Mar 01 14:05:09.000 2025", "base hex  timestamps absolute"];
  for (let i = 0; i < 24000; i += 1) {
    const mode = Math.floor(i / 7) % 4;
    lines.push(`   ${(i * 0.001).toFixed(6)} 1  100             Rx   d 8 0${mode} ${(i % 200).toString(16).padStart(2, "0")} 00 00 00 00 00 00`);
  }
  const log = path.join(dir, "status.asc");
  fs.writeFileSync(log, lines.join("\n") + "\n");
  return { definition, log };
}

describe("value texts of a reduced trace", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    const dir = makeTempDir();
    report = runCli({ ...writeLongStatusLog(dir), signals: ["Mode", "Speed"], output: path.join(dir, "long.html") });
  });

  it("keeps each shown sample's readout beside it, before and after a zoom", async () => {
    const { page } = await browser.open(report);
    const readoutsMatch = () => page.evaluate(() => {
      const trace = document.getElementById("can-scope-chart").data[0];
      const names = ["Off", "Idle", "Run", "Fault"];
      const reduced = trace.y.length < 24000;
      const aligned = trace.y.every((value, i) => trace.customdata[i] === `${value} (${names[value]})`);
      return { reduced, aligned, count: trace.customdata.length === trace.y.length };
    });
    assert.deepEqual(await readoutsMatch(), { reduced: true, aligned: true, count: true });
    await page.evaluate(() => Plotly.relayout("can-scope-chart", { "xaxis.range": ["2025-03-01 14:05:12", "2025-03-01 14:05:12.5"] }));
    await page.waitForFunction(() => document.getElementById("can-scope-chart").data[0].y.length < 1000);
    assert.deepEqual(await readoutsMatch(), { reduced: true, aligned: true, count: true });
  });
});

// Units and value texts beyond ASCII, on a trace long enough to be packed: the page writes them
// into its drawing script as escapes (so that the script stays ASCII), and shows them as written.
// Whether the chart's drawing call in a page's text holds printable ASCII alone.
function asciiDrawingScript(text) {
  const call = text.slice(text.indexOf('Plotly.newPlot("can-scope-chart"'));
  const drawing = call.slice(0, call.indexOf("</script>"));
  return drawing.length > 1000 && /^[\t\n\r -~]*$/.test(drawing);
}

describe("units and value texts beyond ASCII", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    const dir = makeTempDir();
    const { log } = writeLongStatusLog(dir);
    const definition = path.join(dir, "texts.dbc");
    fs.writeFileSync(definition, 'BO_ 256 Engine: 8 ECU\n SG_ Mode : 0|8@1+ (1,0) [0|3] "" X\n' +
      ' SG_ Speed : 8|8@1+ (1,0) [0|255] "°C" X\n' +
      'VAL_ 256 Mode 0 "空档" 1 "アイドル" 2 "운전" 3 "故障😀" ;\n');
    report = runCli({ log, definition, signals: ["Mode", "Speed"], output: path.join(dir, "texts.html") });
  });

  it("keeps the drawing script ASCII and shows the texts and the unit as written", async () => {
    assert.ok(asciiDrawingScript(fs.readFileSync(report, "utf8")), "the drawing script holds ASCII alone");

    const { page } = await browser.open(report);
    assert.deepEqual(await tickTexts(page, "y"), ["空档 (0)", "アイドル (1)", "운전 (2)", "故障😀 (3)"]);
    // A view of 50 samples, drawn in full, where the pointer picks one sample.
    await page.evaluate(() => Plotly.relayout("can-scope-chart", { "xaxis.range": ["2025-03-01 14:05:12", "2025-03-01 14:05:12.05"] }));
    await page.waitForFunction(() => document.getElementById("can-scope-chart").data[0].y.length < 1000);
    const fault = await page.evaluate(() => {
      const { x, y } = document.getElementById("can-scope-chart").data[0];
      return y.findIndex((value, i) => value === 3 && x[i] > "2025-03-01T14:05:12.01" && x[i] < "2025-03-01T14:05:12.04");
    });
    const hover = await hoverTextAt(page, 0, fault);
    assert.ok(hover.includes("：3 (故障😀)"), hover);
    assert.match(hover, /：\d+ °C$/);
  });

  it("exports a copy whose drawing script is ASCII too, and the copy shows the texts", async () => {
    const { page, context } = await browser.open(report);
    const [download] = await Promise.all([page.waitForEvent("download"), page.locator("[data-export-remarks]").click()]);
    const target = path.join(makeTempDir("tolvane-export-"), download.suggestedFilename());
    await download.saveAs(target);
    assert.ok(asciiDrawingScript(fs.readFileSync(target, "utf8")), "the copy's drawing script holds ASCII alone");
    const copy = await openReport(context, target);
    assert.deepEqual(await tickTexts(copy, "y"), ["空档 (0)", "アイドル (1)", "운전 (2)", "故障😀 (3)"]);
  });
});
