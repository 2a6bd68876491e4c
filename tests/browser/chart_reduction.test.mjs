// Large traces drawn reduced: what plotly is handed at each range, that the reader only ever
// meets real samples, that the export keeps every sample, and that the chart looks the same.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { before, describe, it } from "node:test";
import { fileUrl } from "./support/browser.mjs";
import { clickButton, clickSample, resultLine, setXRange, traceModes, yRanges } from "./support/chart.mjs";
import { DEMO_UNITS, DENSE_FAST_COUNT, DENSE_SLOW_COUNT, drawnData, makeDemoReport, makeDenseReport, makeTempDir, runCli,
  withoutChartReduction } from "./support/report.mjs";
import { differingPixels, plotScreenshot } from "./support/pixels.mjs";
import { useBrowser } from "./support/suite.mjs";

const WAVE = 0; // the fixture's first trace; a level and a ramp follow it
const VIEWPORT = { width: 1100, height: 1000 };
const SHARP = { viewport: VIEWPORT, deviceScaleFactor: 2 };

const WHOLE_LOG = null;
const SIXTY_SECONDS = ["2025-03-01 14:05:49.0025", "2025-03-01 14:06:49.0025"];
const FIVE_SECONDS = ["2025-03-01 14:06:11.3012", "2025-03-01 14:06:16.3012"];
// Samples 6.25 ms apart lie about 30 pixels apart here, beyond the columns beside the plot:
// only the samples just outside the range carry the line to the plot's edges.
const TWO_TENTHS = ["2025-03-01 14:06:11.3012", "2025-03-01 14:06:11.5012"];

// Share of the plot's pixels (any colour channel differing at all) by which the reduced chart
// may differ from the whole one, on a screen of two device pixels per CSS pixel. A column keeps
// the extent of its samples exactly, but the 1.8 px wide line around an extreme is anti-aliased
// from a horizontal stretch that runs to the column's next kept sample instead of the next
// sample, so the shading of the band's outline differs (measured: 0.77 % for the whole log,
// 0.32 % at 60 s; columns of CSS pixels instead of device pixels: 1.58 % and 0.66 %). At 5 s
// every sample of the range is drawn: the pictures are identical.
const PIXEL_BOUNDS = [
  { range: WHOLE_LOG, bound: 0.01 },
  { range: SIXTY_SECONDS, bound: 0.005 },
  { range: FIVE_SECONDS, bound: 0 },
];

// The samples plotly holds per trace, checked in the page against the full series: each is the
// full series' sample at its index, indexes rise, and per device-pixel column of the plot at
// most four of them lie inside the x range (not counting samples within 0.01 pixels of a column's
// edge, which the chart's own rounding may place on either side).
async function shownSamples(page) {
  return page.evaluate(() => {
    const graph = document.getElementById("can-scope-chart");
    const axis = graph._fullLayout.xaxis;
    const [low, high] = axis.range.map((value) => axis.r2l(value));
    const ratio = window.devicePixelRatio;
    return chartReduction.fullData(graph).map((full, trace) => {
      const shown = graph.data[trace];
      const indexes = shown.x.map((x, point) => chartReduction.sampleIndex(graph, trace, point));
      const inside = (index) => { const t = axis.d2l(full.x[index]); return t >= low && t <= high; };
      const perColumn = new Map();
      for (const index of indexes.filter(inside)) {
        const position = (axis._offset + axis.l2p(axis.d2l(full.x[index]))) * ratio;
        const column = Math.floor(position);
        if (position - column < 0.01 || column + 1 - position < 0.01) continue;
        perColumn.set(column, (perColumn.get(column) || 0) + 1);
      }
      const fullInside = full.x.map((x, index) => index).filter(inside);
      const values = full.y;
      return {
        full: full.x.length,
        shown: shown.x.length,
        real: indexes.every((index, point) => full.x[index] === shown.x[point] && full.y[index] === shown.y[point]),
        rising: indexes.every((index, point) => point === 0 || index > indexes[point - 1]),
        mostPerColumn: Math.max(...perColumn.values()),
        everyInside: fullInside.every((index) => indexes.includes(index)),
        edges: fullInside.length === 0 || [fullInside[0] - 1, fullInside[fullInside.length - 1] + 1]
          .filter((index) => index >= 0 && index < full.x.length).every((index) => indexes.includes(index)),
        extremes: [0, full.x.length - 1, values.indexOf(Math.min(...values)), values.indexOf(Math.max(...values))]
          .every((index) => indexes.includes(index)),
      };
    });
  });
}

async function showRange(page, range) {
  if (range) await setXRange(page, range);
  else await page.evaluate(() => Plotly.relayout("can-scope-chart", { "xaxis.autorange": true }));
}

async function axisRanges(page) {
  return { x: await page.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis.range), y: await yRanges(page) };
}

describe("chart reduction of large traces", () => {
  const browser = useBrowser();
  let dense;
  before(() => {
    dense = makeDenseReport();
  });

  it("draws small reports whole and large traces reduced, with every sample kept in the page", async () => {
    const cases = [
      { report: makeDemoReport().path, full: [121, 121, 121], reduced: [false, false, false] },
      { report: dense.path, full: [DENSE_FAST_COUNT, DENSE_FAST_COUNT, DENSE_SLOW_COUNT], reduced: [true, true, false] },
      { report: makeDenseReport({ relativeTime: true }).path, full: [DENSE_FAST_COUNT, DENSE_FAST_COUNT, DENSE_SLOW_COUNT],
        reduced: [true, true, false] },
    ];
    for (const { report, full, reduced } of cases) {
      const { page } = await browser.open(report, { viewport: VIEWPORT });
      const traces = await shownSamples(page);
      assert.deepEqual(traces.map((trace) => trace.full), full, report);
      assert.deepEqual(traces.map((trace) => trace.shown < trace.full), reduced, report);
      for (const trace of traces) {
        assert.ok(trace.real && trace.rising && trace.extremes, report);
        if (trace.shown < trace.full) assert.ok(trace.mostPerColumn <= 4, `${report}: ${trace.mostPerColumn} in a column`);
        else assert.ok(trace.everyInside);
      }
    }
  });

  it("reduces again for each range, draws every sample of a short range, and shows their points", async () => {
    const { page } = await browser.open(dense.path, { viewport: VIEWPORT });
    const atOpen = await shownSamples(page);
    const cases = [
      { range: SIXTY_SECONDS, reduced: [true, true, false] },
      { range: FIVE_SECONDS, reduced: [false, false, false] },
      { range: TWO_TENTHS, reduced: [false, false, false] },
      { range: WHOLE_LOG, reduced: [true, true, false] },
    ];
    for (const { range, reduced } of cases) {
      await showRange(page, range);
      const traces = await shownSamples(page);
      for (const [index, trace] of traces.entries()) {
        const label = `${range} trace ${index}: ${JSON.stringify(trace)}`;
        assert.ok(trace.real && trace.rising && trace.edges && trace.extremes, label);
        if (reduced[index]) assert.ok(trace.mostPerColumn <= 4 && trace.shown < trace.full, label);
        else assert.ok(trace.everyInside, label);
      }
      const shown = await page.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis);
      assert.equal(shown.type, "date");
      if (range) assert.deepEqual(shown.range, range);
    }
    // Reset: the columns of the range at opening (plotly's own range is rounded to 0.1 ms).
    const reset = await shownSamples(page);
    for (const [index, trace] of reset.entries()) {
      assert.ok(Math.abs(trace.shown - atOpen[index].shown) <= 0.01 * atOpen[index].shown, `trace ${index} after reset`);
      assert.deepEqual({ ...trace, shown: 0 }, { ...atOpen[index], shown: 0 });
    }

    await showRange(page, FIVE_SECONDS);
    await clickButton(page, "[data-toggle-sample-points]");
    assert.ok((await traceModes(page)).every((trace) => trace.mode === "lines+markers" && trace.size === 5));
    assert.ok((await shownSamples(page)).every((trace) => trace.everyInside && trace.real));
  });

  it("shows the same chart with the same axis ranges as with every sample, at the whole log, 60 s and 5 s", async (t) => {
    const whole = withoutChartReduction(dense.plain);
    const { page: reducedPage } = await browser.open(dense.path, SHARP);
    const { page: wholePage } = await browser.open(whole, SHARP);
    assert.equal(await wholePage.evaluate(() => typeof chartReduction), "undefined");
    for (const { range, bound } of PIXEL_BOUNDS) {
      await showRange(reducedPage, range);
      await showRange(wholePage, range);
      assert.deepEqual(await axisRanges(reducedPage), await axisRanges(wholePage), `${range}`);
      const reducedShot = await plotScreenshot(reducedPage);
      const wholeShot = await plotScreenshot(wholePage);
      const { differing, total } = await differingPixels(reducedPage, reducedShot, wholeShot);
      const share = differing / total;
      t.diagnostic(`${range || "whole log"}: ${differing} of ${total} plot pixels differ (${(share * 100).toFixed(3)} %)`);
      assert.ok(share <= bound, `${range}: ${(share * 100).toFixed(3)} % of the plot's pixels differ`);
    }
  });

  it("hovers, picks and measures real samples with their exact values", async () => {
    const { page } = await browser.open(dense.path, { viewport: VIEWPORT });
    await clickButton(page, '[data-language="en"]');
    await showRange(page, SIXTY_SECONDS);
    await clickButton(page, "[data-start-point-measurement]");
    const shownCount = await page.evaluate((trace) => document.getElementById("can-scope-chart").data[trace].x.length, WAVE);
    const picks = [Math.floor(shownCount / 3), Math.floor((2 * shownCount) / 3)];
    for (const point of picks) await clickSample(page, WAVE, point);
    const expected = await page.evaluate(([trace, picks]) => {
      const graph = document.getElementById("can-scope-chart");
      const full = chartReduction.fullData(graph)[trace];
      return picks.map((point) => {
        const index = chartReduction.sampleIndex(graph, trace, point);
        return { x: full.x[index], y: full.y[index] };
      });
    }, [WAVE, picks]);
    // Plotly names a picked time in its own date form, to a tenth of a millisecond.
    const sameTimes = await page.evaluate((expected) => {
      const axis = document.getElementById("can-scope-chart")._fullLayout.xaxis;
      const shapes = document.getElementById("can-scope-chart").layout.shapes;
      return shapes.length === 2 && shapes.every((shape, index) => Math.abs(axis.d2l(shape.x0) - axis.d2l(expected[index].x)) < 0.06);
    }, expected);
    assert.ok(sameTimes);
    const format = (value) => value.toLocaleString("en-US", { maximumFractionDigits: 6 });
    const { text } = await resultLine(page);
    assert.ok(text.includes(`Value：${format(expected[0].y)}`) && text.includes(`Value：${format(expected[1].y)}`), text);
    assert.ok(text.includes(`Value difference ${format(expected[1].y - expected[0].y)}`), text);

    // The unified hover of the normal mode names real samples of every trace.
    const { x, y } = await page.evaluate(() => {
      const box = document.getElementById("can-scope-chart").getBoundingClientRect();
      const axis = document.getElementById("can-scope-chart")._fullLayout.xaxis;
      return { x: box.left + axis._offset + axis._length * 0.37, y: box.top + 300 };
    });
    await page.mouse.move(x, y);
    await page.waitForFunction(() => (document.getElementById("can-scope-chart")._hoverdata || []).length === 3);
    const hovered = await page.evaluate(() => {
      const graph = document.getElementById("can-scope-chart");
      const full = chartReduction.fullData(graph);
      return graph._hoverdata.map((point) => {
        const index = chartReduction.sampleIndex(graph, point.curveNumber, point.pointNumber);
        const axis = graph._fullLayout.xaxis;
        return Math.abs(axis.d2l(point.x) - axis.d2l(full[point.curveNumber].x[index])) < 0.06 &&
          point.y === full[point.curveNumber].y[index];
      });
    });
    assert.deepEqual(hovered, [true, true, true]);
  });

  it("exports every sample, and the copy draws reduced again at the exported view", async () => {
    const { page } = await browser.open(dense.path, { viewport: VIEWPORT });
    await showRange(page, SIXTY_SECONDS);
    await clickButton(page, '[data-axis-scale="0.65"]');
    const [download] = await Promise.all([page.waitForEvent("download"), page.locator("[data-export-remarks]").click()]);
    const copyPath = path.join(makeTempDir("tolvane-export-"), download.suggestedFilename());
    await download.saveAs(copyPath);

    // Large traces travel in the very packed form of the report, small ones as plain columns.
    const written = drawnData(fs.readFileSync(dense.path, "utf8"));
    const exported = drawnData(fs.readFileSync(copyPath, "utf8"));
    assert.deepEqual(written.map((trace) => Boolean(trace.packed) && !trace.x), [true, true, false]);
    assert.deepEqual(exported.map((trace) => [trace.x, trace.y, trace.packed, trace.type]),
      written.map((trace) => [trace.x, trace.y, trace.packed, trace.type]));
    assert.deepEqual(exported.map((trace) => trace.hovertemplate), await page.evaluate(() =>
      document.getElementById("can-scope-chart").data.map((trace) => trace.hovertemplate)));

    const { page: copy } = await browser.open(copyPath, { viewport: VIEWPORT });
    assert.deepEqual(await axisRanges(copy), await axisRanges(page));
    const traces = await shownSamples(copy);
    assert.deepEqual(traces.map((trace) => trace.full), [DENSE_FAST_COUNT, DENSE_FAST_COUNT, DENSE_SLOW_COUNT]);
    assert.deepEqual(traces.map((trace) => trace.shown < trace.full), [true, true, false]);
    assert.ok(traces.every((trace) => trace.real && trace.edges && trace.extremes));
  });

  it("draws once at start-up (packed traces once more with their samples) and once per language switch, and scales the axes of reduced traces", async () => {
    const cases = [{ report: makeDemoReport().path, draws: 1, units: DEMO_UNITS }, { report: dense.path, draws: 2, units: ["", "", ""] }];
    for (const { report, draws, units } of cases) {
      const context = await browser.newContext({ viewport: VIEWPORT });
      // Counts the chart's "plotly_afterplot" events: plotly sets each chart's emit function once.
      await context.addInitScript(() => {
        window.chartDraws = 0;
        Object.defineProperty(HTMLElement.prototype, "emit", {
          configurable: true,
          get: () => undefined,
          set(emit) {
            Object.defineProperty(this, "emit", {
              configurable: true,
              writable: true,
              value(event, data) {
                if (event === "plotly_afterplot") window.chartDraws += 1;
                return emit.call(this, event, data);
              },
            });
          },
        });
      });
      const page = await context.newPage();
      await page.goto(fileUrl(report));
      await page.waitForFunction((draws) => window.chartDraws >= draws, draws);
      await page.waitForTimeout(500);
      assert.equal(await page.evaluate(() => window.chartDraws), draws, `${report} at start-up`);
      await clickButton(page, '[data-language="ko"]');
      await page.waitForTimeout(200);
      assert.equal(await page.evaluate(() => window.chartDraws), draws + 1, `${report} after a language switch`);
      const ko = await page.evaluate(() => translations.ko);
      assert.deepEqual(await page.evaluate(() => document.getElementById("can-scope-chart").data.map((trace) => trace.hovertemplate)),
        units.map((unit) => `${ko.time}：%{x}<br>${ko.value}：%{y}${unit ? " " + unit : ""}<extra></extra>`));
      // A zoom draws once, its new samples with it: by the range buttons, by a call, and back.
      const zooms = [
        () => page.locator(".rangeselector .button").first().click(),
        () => page.evaluate(() => {
          const graph = document.getElementById("can-scope-chart");
          const axis = graph._fullLayout.xaxis;
          const [low, high] = axis.range.map((end) => axis.r2l(end));
          return Plotly.relayout(graph, { "xaxis.range": [low + (high - low) / 4, high - (high - low) / 4].map((end) => axis.l2r(end)) });
        }),
        () => page.evaluate(() => Plotly.relayout(document.getElementById("can-scope-chart"), { "xaxis.autorange": true })),
      ];
      for (const [index, zoom] of zooms.entries()) {
        const drawn = await page.evaluate(() => window.chartDraws);
        await zoom();
        await page.waitForTimeout(300);
        assert.equal(await page.evaluate(() => window.chartDraws), drawn + 1, `${report}: zoom ${index}`);
      }
      const before = await yRanges(page);
      await clickButton(page, '[data-axis-scale="1.55"]');
      const after = await yRanges(page);
      for (const [axis, [low, high]] of Object.entries(before)) {
        assert.ok(Math.abs((after[axis][1] - after[axis][0]) - (high - low) * 1.55) < 1e-6 * (high - low), axis);
      }
    }
  });
});

// Gap: Step frames every millisecond for 11 s (values i mod 1000), then only at 14 s and 16 s,
// then every millisecond again from 20 s; relative time.
function writeGapReport() {
  const dir = makeTempDir();
  const definition = path.join(dir, "gap.dbc");
  fs.writeFileSync(definition, 'VERSION ""\n\nBU_: ECU\n\nBO_ 256 Gap: 8 ECU\n SG_ Step : 0|16@1+ (1,-500) [-500|65035] "" Vector__XXX\n');
  const times = [];
  for (let i = 0; i < 11000; i += 1) times.push(i * 0.001);
  times.push(14, 16);
  for (let i = 0; i < 1000; i += 1) times.push(20 + i * 0.001);
  const date = "Sat Mar 01 14:05:09.000 2025";
  const lines = [`date ${date}`, "base hex  timestamps absolute", `Begin Triggerblock ${date}`];
  times.forEach((time, i) => {
    const raw = (i * 37) % 1000;
    lines.push(`   ${time.toFixed(6)} 1  100             Rx   d 8 ${[raw & 0xff, raw >> 8, 0, 0, 0, 0, 0, 0]
      .map((value) => value.toString(16).toUpperCase().padStart(2, "0")).join(" ")}`);
  });
  lines.push("End TriggerBlock", "");
  const log = path.join(dir, "gap.asc");
  fs.writeFileSync(log, lines.join("\n"));
  const output = path.join(dir, "gap.html");
  runCli({ log, definition, signals: ["Step"], output, relativeTime: true });
  return output;
}

describe("chart reduction in a gap of a large trace", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    report = writeGapReport();
  });

  // The value in force at `time`: the last sample at or before it (in time order).
  function valueInForce(x, y, time) {
    let best = -1;
    for (let i = 0; i < x.length; i += 1) if (x[i] <= time && (best < 0 || x[i] >= x[best])) best = i;
    return best < 0 ? null : y[best];
  }

  for (const [name, range, inside] of [["no sample", [12, 13.5], 0], ["one sample", [13.5, 15], 1],
    ["two samples", [13.5, 17], 2]]) {
    it(`draws the value in force across a view holding ${name} of the gap`, async () => {
      const { page } = await browser.open(report, { viewport: VIEWPORT });
      await setXRange(page, range);
      await page.waitForFunction((range) => {
        const graph = document.getElementById("can-scope-chart");
        return graph.data[0].x.length < 200 && graph.data[0].x.some((time) => time > range[1]);
      }, range);
      const { full, shown } = await page.evaluate(() => {
        const graph = document.getElementById("can-scope-chart");
        const whole = chartReduction.fullData(graph)[0];
        return { full: { x: Array.from(whole.x), y: Array.from(whole.y) },
          shown: { x: Array.from(graph.data[0].x), y: Array.from(graph.data[0].y) } };
      });
      assert.equal(full.x.filter((time) => time >= range[0] && time <= range[1]).length, inside);
      assert.ok(full.x.length > 10000);
      for (let k = 0; k <= 20; k += 1) {
        const time = range[0] + ((range[1] - range[0]) * k) / 20;
        assert.equal(valueInForce(shown.x, shown.y, time), valueInForce(full.x, full.y, time), `at ${time} s`);
      }
      // The first sample after the view carries the line out of it.
      const after = Math.min(...full.x.filter((time) => time > range[1]));
      assert.ok(shown.x.includes(after));
    });
  }
});
