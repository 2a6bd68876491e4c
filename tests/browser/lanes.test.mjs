// The chart's two layouts: overlay (as written) and lanes (a band per signal on one time axis).
// Which one a report opens in, the switch in the panel, and every viewer feature in both.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { before, describe, it } from "node:test";
import { clickButton, clickSample, resultLine, samplePosition, traceModes } from "./support/chart.mjs";
import { brakePressureAt, DEMO_UNITS, drawnData, drawnLayout, makeDemoReport, makeManySignalReport, makeTempDir, manySignalValueAt } from "./support/report.mjs";
import { useBrowser } from "./support/suite.mjs";

const BRAKE = 2;
const LAYOUTS = ["overlay", "lanes"];

async function showLayout(page, mode) {
  await clickButton(page, `[data-chart-layout="${mode}"]`);
  await page.waitForFunction((mode) => chartLanes.mode(document.getElementById("can-scope-chart")) === mode &&
    document.querySelector(`[data-chart-layout="${mode}"]`).classList.contains("is-active"), mode);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

async function layoutState(page) {
  return page.evaluate(() => {
    const graph = document.getElementById("can-scope-chart");
    const box = graph.closest(".chart");
    return {
      mode: chartLanes.mode(graph),
      active: [...document.querySelectorAll("[data-chart-layout].is-active")].map((button) => button.getAttribute("data-chart-layout")),
      plotShare: graph._fullLayout.xaxis._length / graph.clientWidth,
      yAxes: Object.keys(graph._fullLayout).filter((key) => /^yaxis\d*$/.test(key)).length,
      traceAxes: [...new Set(graph.data.map((trace) => trace.yaxis))],
      types: [...new Set(graph._fullData.map((trace) => trace.type))],
      scrolls: box.classList.contains("is-scrolling") && box.scrollHeight > box.clientHeight,
      strip: document.querySelector("[data-chart-time-strip]") !== null,
      labels: (graph.layout.annotations || []).map((annotation) => annotation.text),
      hoverTemplates: graph.data.map((trace) => trace.hovertemplate),
    };
  });
}

// Each signal's value range on screen, in its own units.
async function signalRanges(page) {
  return page.evaluate(() => {
    const graph = document.getElementById("can-scope-chart");
    if (chartLanes.isLanes(graph)) return chartLanes.ranges(graph);
    return graph.data.map((trace) => graph._fullLayout[trace.yaxis === "y" ? "yaxis" : "yaxis" + trace.yaxis.slice(1)].range.map(Number));
  });
}

async function xSpan(page) {
  return page.evaluate(() => {
    const axis = document.getElementById("can-scope-chart")._fullLayout.xaxis;
    return axis.r2l(axis.range[1]) - axis.r2l(axis.range[0]);
  });
}

async function plotBox(page) {
  return page.evaluate(() => {
    const graph = document.getElementById("can-scope-chart");
    const box = graph.getBoundingClientRect();
    const x = graph._fullLayout.xaxis;
    return { left: box.left + x._offset, width: x._length, top: box.top + graph._fullLayout._size.t,
      height: graph._fullLayout._size.h };
  });
}

async function settle(page) {
  await page.waitForTimeout(150);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// What a reader does, and what must hold, in either layout (demo report: EngineSpeed,
// CoolantTemp, BrakePressure; 0 to 60 s).
const FEATURES = {
  "box zoom, range buttons and reset": async (page) => {
    const full = await xSpan(page);
    const box = await plotBox(page);
    const y = box.top + Math.min(40, box.height / 4);
    await page.mouse.move(box.left + box.width * 0.25, y);
    await page.mouse.down();
    await page.mouse.move(box.left + box.width * 0.5, y + 30, { steps: 5 });
    await page.mouse.up();
    await settle(page);
    const zoomed = await xSpan(page);
    assert.ok(zoomed < full * 0.3 && zoomed > full * 0.2, `box zoom: ${zoomed} of ${full}`);
    await page.locator(".rangeselector .button", { hasText: "5 s" }).click();
    await settle(page);
    assert.ok(Math.abs((await xSpan(page)) - 5000) < 1, "the 5 s button shows 5 s");
    await page.mouse.dblclick(box.left + box.width / 2, y);
    await settle(page);
    assert.ok(Math.abs((await xSpan(page)) - full) < 1, "a double click shows the whole log again");
  },
  "Y scaling per signal": async (page) => {
    const before = await signalRanges(page);
    await clickButton(page, '[data-axis-scale="0.65"]');
    await settle(page);
    const compressed = await signalRanges(page);
    compressed.forEach(([low, high], index) => {
      const [wasLow, wasHigh] = before[index];
      assert.ok(Math.abs((high - low) - 0.65 * (wasHigh - wasLow)) < 1e-9 * (wasHigh - wasLow), `signal ${index}`);
      assert.ok(Math.abs((high + low) - (wasHigh + wasLow)) < 1e-9 * (wasHigh - wasLow), `signal ${index} centre`);
    });
    await clickButton(page, "[data-axis-auto]");
    await settle(page);
    const automatic = await signalRanges(page);
    automatic.forEach(([low, high], index) => {
      assert.ok(Math.abs(low - before[index][0]) < 1e-9 && Math.abs(high - before[index][1]) < 1e-9, `signal ${index}`);
    });
  },
  "sample points": async (page) => {
    await clickButton(page, "[data-toggle-sample-points]");
    assert.ok((await traceModes(page)).every((trace) => trace.mode === "lines+markers" && trace.size === 5));
    await clickButton(page, "[data-toggle-sample-points]");
    assert.ok((await traceModes(page)).every((trace) => trace.mode === "lines" && trace.size === 0));
  },
  "hover readout in true values": async (page) => {
    const { x, y } = await samplePosition(page, BRAKE, 10);
    await page.mouse.move(x, y);
    await page.waitForFunction(() => document.querySelector(".hoverlayer .hovertext, .hoverlayer .legend") !== null);
    const text = await page.evaluate(() => document.querySelector(".hoverlayer").textContent);
    assert.ok(text.includes(`数值：${brakePressureAt(10)}`), text);
  },
  "units in the tick labels and the hover readout": async (page) => {
    // Lanes write each band's ticks in its signal's unit; the overlay keeps the written axes,
    // whose titles name the signals. The readout has the unit in both.
    const axes = await page.evaluate(() => {
      const full = document.getElementById("can-scope-chart")._fullLayout;
      return Object.keys(full).filter((key) => /^yaxis\d*$/.test(key)).map((key) => ({
        title: full[key].title && full[key].title.text, ticks: (full[key]._vals || []).map((tick) => tick.text) }));
    });
    const ticks = axes.flatMap((axis) => axis.ticks);
    if (await page.evaluate(() => chartLanes.isLanes(document.getElementById("can-scope-chart")))) {
      DEMO_UNITS.forEach((unit) => assert.ok(ticks.some((tick) => tick.endsWith(` ${unit}</span>`)), `${unit}: ${ticks}`));
      assert.ok(ticks.every((tick) => tick === "" || / (rpm|degC|bar)<\/span>$/.test(tick)), String(ticks));
    } else {
      assert.deepEqual(axes.map((axis) => axis.title), ["EngineSpeed", "CoolantTemp", "BrakePressure"]);
      assert.ok(ticks.length > 0 && ticks.every((tick) => !/rpm|degC|bar/.test(tick)), String(ticks));
    }
    for (const [code, value] of [["zh-CN", "数值"], ["en", "Value"]]) {
      await clickButton(page, `[data-language="${code}"]`);
      const { x, y } = await samplePosition(page, BRAKE, 10);
      await page.mouse.move(x, y - 40);
      await page.mouse.move(x, y);
      await page.waitForFunction((value) => (document.querySelector(".hoverlayer") || {}).textContent.includes(value), value);
      const text = await page.evaluate(() => document.querySelector(".hoverlayer").textContent);
      assert.ok(text.includes(`${value}：${brakePressureAt(10)} bar`), text);
    }
  },
  "two-point measurement": async (page) => {
    await clickButton(page, '[data-language="en"]');
    await clickButton(page, "[data-start-point-measurement]");
    await clickSample(page, BRAKE, 10);
    await clickSample(page, BRAKE, 20);
    const html = (await resultLine(page)).html;
    assert.ok(html.includes(`Value：<strong>${brakePressureAt(10)} bar</strong>`), html);
    assert.ok(html.includes(`Value：<strong>${brakePressureAt(20)} bar</strong>`), html);
    assert.ok(html.endsWith(`Value difference <strong>${brakePressureAt(20) - brakePressureAt(10)} bar</strong>`), html);
  },
  "notes and the collaboration export": async (page, browser, report) => {
    await page.locator("[data-remark-input]").fill("lanes note");
    await clickButton(page, "[data-save-remark]");
    const [download] = await Promise.all([page.waitForEvent("download"), page.locator("[data-export-remarks]").click()]);
    const copyPath = path.join(makeTempDir("tolvane-export-"), download.suggestedFilename());
    await download.saveAs(copyPath);
    // The copy holds the chart as written: true values, each signal on its own y axis.
    const written = drawnData(fs.readFileSync(report, "utf8"));
    const exported = drawnData(fs.readFileSync(copyPath, "utf8"));
    assert.deepEqual(exported.map((trace) => [trace.y, trace.yaxis, trace.type, trace.customdata]),
      written.map((trace) => [trace.y, trace.yaxis, trace.type, undefined]));
    const { page: copy } = await browser.open(copyPath);
    assert.equal((await layoutState(copy)).mode, "overlay");
    assert.equal(await copy.evaluate(() => document.querySelector(".chart").className), "chart");
    assert.equal(await copy.locator(".remark-content").textContent(), "lanes note");
  },
};

describe("chart layouts", () => {
  const browser = useBrowser();
  let demo;
  let four;
  let many;
  let six;
  before(() => {
    six = makeManySignalReport(6);
    demo = makeDemoReport();
    four = makeManySignalReport(4);
    many = makeManySignalReport(24);
  });

  for (const [feature, check] of Object.entries(FEATURES)) {
    for (const layout of LAYOUTS) {
      it(`${feature}: ${layout}`, async () => {
        const { page } = await browser.open(demo.path);
        await showLayout(page, layout);
        await check(page, browser, demo.path);
      });
    }
  }

  it("opens a few signals in the overlay as written, and many in lanes that keep the plot wide", async () => {
    for (const [report, expected] of [[demo, { mode: "overlay", yAxes: 3 }], [four, { mode: "overlay", yAxes: 4 }],
      [many, { mode: "lanes", yAxes: 1 }]]) {
      const { page } = await browser.open(report.path);
      const state = await layoutState(page);
      assert.equal(state.mode, expected.mode);
      assert.deepEqual(state.active, [expected.mode]);
      assert.equal(state.yAxes, expected.yAxes);
      assert.ok(state.plotShare >= 0.5, `plot share ${state.plotShare}`);
      if (expected.mode === "overlay") {
        // The written layout as it is.
        const shown = await page.evaluate(() => JSON.parse(JSON.stringify(document.getElementById("can-scope-chart").layout)));
        const written = drawnLayout(fs.readFileSync(report.path, "utf8"));
        for (const key of Object.keys(written)) assert.deepEqual(withoutRanges(shown[key]), withoutRanges(written[key]), key);
        assert.deepEqual(state.types, ["scattergl"]);
      }
    }
  });

  it("draws many signals in bands of their own that scroll, with the time axis in sight", async () => {
    const { page } = await browser.open(many.path);
    const state = await layoutState(page);
    assert.deepEqual(state.traceAxes, ["y"]);
    assert.deepEqual(state.labels, many.signals);
    assert.ok(state.scrolls && state.strip, "the box scrolls and keeps the time strip");
    assert.ok(state.hoverTemplates.every((template) => template.includes("%{customdata}")));
    // Every band holds its own signal's samples, the readouts their true values.
    const bands = await page.evaluate(() => {
      const graph = document.getElementById("can-scope-chart");
      return graph.data.map((trace, index) => ({
        inside: trace.y.every((value) => value >= graph.data.length - 1 - index && value <= graph.data.length - index),
        values: Array.from(trace.customdata).slice(0, 5),
        ticks: graph._fullLayout.yaxis.ticktext.filter((text) => text.includes(">")).length,
      }));
    });
    bands.forEach((band, index) => {
      assert.ok(band.inside, `band ${index}`);
      // The value table's signal reads "0 (Low)".
      assert.deepEqual(band.values.map((value) => parseFloat(value)), [0, 1, 2, 3, 4].map((i) => manySignalValueAt(index, i)),
        `band ${index}`);
    });
    // The value table's texts stand in the first band, those within its range (0 to 30).
    const ticks = await page.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.yaxis.ticktext);
    assert.ok(ticks.some((text) => text.includes("Low (0)")) && !ticks.some((text) => text.includes("High")));
    // Value texts keep their form; number ticks and readouts carry the unit.
    assert.ok(ticks.some((text) => text.endsWith(">Low (0)</span>")), String(ticks));
    assert.ok(ticks.filter((text) => /\d<\/span>$/.test(text)).length === 0, String(ticks));
    assert.ok(ticks.some((text) => text.endsWith(" V</span>")), String(ticks));
    assert.deepEqual(await page.evaluate(() => [0, 1, 2].map((i) => document.getElementById("can-scope-chart").data[0].customdata[i])),
      ["0 V (Low)", `${manySignalValueAt(0, 1)} V`, `${manySignalValueAt(0, 2)} V`]);
    // The strip's time axis follows a zoom.
    await page.evaluate(() => Plotly.relayout("can-scope-chart", { "xaxis.range": ["2025-03-01 14:05:15", "2025-03-01 14:05:25"] }));
    await settle(page);
    const ranges = await page.evaluate(() => [document.getElementById("can-scope-chart")._fullLayout.xaxis.range,
      document.querySelector("[data-chart-time-strip]")._fullLayout.xaxis.range]);
    assert.deepEqual(ranges[1], ranges[0]);
  });

  it("switches between the layouts and back, keeping the time range, in every language", async () => {
    const { page } = await browser.open(demo.path);
    const written = await page.evaluate(() => JSON.stringify(document.getElementById("can-scope-chart").layout));
    await page.evaluate(() => Plotly.relayout("can-scope-chart", { "xaxis.range": ["2025-03-01 14:05:19", "2025-03-01 14:05:29"] }));
    await settle(page);
    const span = await xSpan(page);
    for (const code of ["en", "ja", "ko", "zh-CN"]) {
      await clickButton(page, `[data-language="${code}"]`);
      const captions = await page.evaluate(() => [...document.querySelectorAll("[data-chart-layout]")].map((button) => button.textContent));
      assert.deepEqual(captions, await page.evaluate((code) => [translations[code].layout_overlay, translations[code].layout_lanes], code));
    }
    await showLayout(page, "lanes");
    let state = await layoutState(page);
    assert.deepEqual([state.mode, state.yAxes, state.traceAxes, state.types], ["lanes", 1, ["y"], ["scatter"]]);
    assert.ok(Math.abs((await xSpan(page)) - span) < 1);
    await showLayout(page, "overlay");
    state = await layoutState(page);
    assert.deepEqual([state.mode, state.yAxes, state.traceAxes, state.types], ["overlay", 3, ["y", "y2", "y3"], ["scattergl"]]);
    assert.ok(Math.abs((await xSpan(page)) - span) < 1);
    const shown = await page.evaluate(() => JSON.parse(JSON.stringify(document.getElementById("can-scope-chart").layout)));
    const before = JSON.parse(written);
    for (const key of ["margin", "height", "yaxis", "yaxis2", "yaxis3", "showlegend", "annotations"]) {
      assert.deepEqual(withoutRanges(shown[key]), withoutRanges(before[key]), key);
    }
  });

  it("keeps the reader's choice when the window's width changes, and follows the width until then", async () => {
    // Six signals leave the overlay's plot half of the chart at 1400 px, not at 900 px.
    const { page } = await browser.open(six.path);
    assert.equal((await layoutState(page)).mode, "overlay");
    await page.setViewportSize({ width: 900, height: 900 });
    await page.waitForFunction(() => chartLanes.mode(document.getElementById("can-scope-chart")) === "lanes");
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.waitForFunction(() => chartLanes.mode(document.getElementById("can-scope-chart")) === "overlay");
    await showLayout(page, "lanes");
    await page.setViewportSize({ width: 1300, height: 900 });
    await settle(page);
    assert.equal((await layoutState(page)).mode, "lanes");
  });
});

function withoutRanges(value) {
  if (!value || typeof value !== "object") return value;
  const copy = { ...value };
  delete copy.range;
  delete copy.autorange;
  delete copy.type;
  return copy;
}
