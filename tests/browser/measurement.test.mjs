// Two-point measurement, clicked on the drawn chart, with absolute and relative time axes.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";
import { clickButton, clickSample, measurementShapes, resultLine, setXRange, traceModes } from "./support/chart.mjs";
import { makeDemoReport } from "./support/report.mjs";
import { useBrowser } from "./support/suite.mjs";

const ENGINE = 0;
const BRAKE = 2;

async function chartState(page) {
  return page.evaluate(() => {
    const graph = document.getElementById("can-scope-chart");
    const button = document.querySelector("[data-start-point-measurement]");
    return {
      hovermode: graph._fullLayout.hovermode,
      caption: button.textContent,
      active: button.classList.contains("is-active"),
      pointsCaption: document.querySelector("[data-toggle-sample-points]").textContent,
    };
  });
}

describe("two-point measurement, absolute time", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    report = makeDemoReport();
  });

  it("measures one signal: lines, result line, language redraw, end of measurement", async () => {
    const { page } = await browser.open(report.path);
    await clickButton(page, '[data-language="en"]');
    await clickButton(page, "[data-start-point-measurement]");
    assert.deepEqual(await chartState(page), { hovermode: "closest", caption: "Cancel measurement", active: true,
      pointsCaption: "Show sample points" });
    assert.ok((await traceModes(page)).every((trace) => trace.mode === "lines+markers" && trace.size === 5));
    assert.deepEqual(await resultLine(page), { visible: true, html: await page.evaluate(() => translations.en.measurement_hint),
      text: await page.evaluate(() => translations.en.measurement_hint) });

    await clickSample(page, ENGINE, 10);
    const oneShape = await measurementShapes(page);
    assert.equal(oneShape.length, 1);
    assert.deepEqual({ ...oneShape[0], x0: undefined, x1: undefined },
      { type: "line", x0: undefined, x1: undefined, y0: 0, y1: 1, xref: "x", yref: "paper", color: "#58D6FF", width: 2 });
    assert.equal(new Date(oneShape[0].x0).getTime(), new Date("2025-03-01T14:05:14").getTime());
    assert.equal((await resultLine(page)).html,
      "Blue：<strong>EngineSpeed</strong>，Time：14:05:14.000，Value：<strong>1,100 rpm</strong>；" +
      "Click a second sample point to mark the orange line.");

    await clickButton(page, '[data-language="zh-CN"]');
    assert.equal((await resultLine(page)).html,
      "蓝线：<strong>EngineSpeed</strong>，时间：14:05:14.000，数值：<strong>1,100 rpm</strong>；请点击第二个采样点标记橙线。");
    await clickButton(page, '[data-language="en"]');

    await clickSample(page, ENGINE, 15);
    const shapes = await measurementShapes(page);
    assert.deepEqual(shapes.map((shape) => shape.color), ["#58D6FF", "#FFB86B"]);
    assert.equal((await resultLine(page)).html,
      "Blue：<strong>EngineSpeed</strong>，Time：14:05:14.000，Value：<strong>1,100 rpm</strong> ｜ " +
      "Orange：<strong>EngineSpeed</strong>，Time：14:05:16.500，Value：<strong>1,150 rpm</strong> ｜ " +
      "<strong>Time difference：2.5 s</strong>，Value difference <strong>50 rpm</strong>");
    assert.deepEqual(await chartState(page), { hovermode: "x unified", caption: "Start two-point measurement", active: false,
      pointsCaption: "Show sample points" });
    assert.ok((await traceModes(page)).every((trace) => trace.mode === "lines"));

    // A finished result keeps its language and ignores further clicks.
    const finished = (await resultLine(page)).html;
    await clickButton(page, '[data-language="ja"]');
    assert.equal((await resultLine(page)).html, finished);
    await page.evaluate(() => document.getElementById("can-scope-chart").emit("plotly_click",
      { points: [{ x: 1, y: 2, fullData: { name: "Other" } }] }));
    assert.equal((await measurementShapes(page)).length, 2);

    // Pressing the button again starts afresh.
    await clickButton(page, "[data-start-point-measurement]");
    assert.equal((await measurementShapes(page)).length, 0);
    assert.equal((await resultLine(page)).text, await page.evaluate(() => translations.ja.measurement_hint));
  });

  it("shows milliseconds for short differences or narrow views, seconds otherwise", async () => {
    const { page } = await browser.open(report.path);
    await clickButton(page, '[data-language="en"]');
    const difference = async (first, second) => {
      await clickButton(page, "[data-start-point-measurement]");
      await clickSample(page, ENGINE, first);
      await clickSample(page, ENGINE, second);
      return (await resultLine(page)).html.match(/Time difference：([^<]*)</)[1];
    };
    assert.equal(await difference(20, 21), "500 ms");
    assert.equal(await difference(20, 25), "2.5 s");
    await setXRange(page, ["2025-03-01 14:05:17", "2025-03-01 14:05:25"]);
    assert.equal(await difference(20, 25), "2,500 ms");
  });

  it("measures two signals without a value difference and cancels back to a clean chart", async () => {
    const { page } = await browser.open(report.path);
    await clickButton(page, '[data-language="en"]');
    await clickButton(page, "[data-start-point-measurement]");
    await clickSample(page, ENGINE, 10);
    await clickSample(page, BRAKE, 20);
    assert.equal((await resultLine(page)).html,
      "Blue：<strong>EngineSpeed</strong>，Time：14:05:14.000，Value：<strong>1,100 rpm</strong> ｜ " +
      "Orange：<strong>BrakePressure</strong>，Time：14:05:19.250，Value：<strong>90 bar</strong> ｜ " +
      "<strong>Time difference：5.25 s</strong>");

    await clickButton(page, "[data-start-point-measurement]");
    await clickSample(page, ENGINE, 30);
    await clickButton(page, "[data-start-point-measurement]");
    assert.deepEqual(await measurementShapes(page), []);
    assert.deepEqual(await resultLine(page), { visible: false, html: "", text: "" });
    assert.deepEqual(await chartState(page), { hovermode: "x unified", caption: "Start two-point measurement", active: false,
      pointsCaption: "Show sample points" });
    assert.ok((await traceModes(page)).every((trace) => trace.mode === "lines"));
  });

  it("keeps sample points that the user switched on, and the points button's caption", async () => {
    const { page } = await browser.open(report.path);
    await clickButton(page, "[data-toggle-sample-points]");
    await clickButton(page, "[data-start-point-measurement]");
    await clickButton(page, "[data-start-point-measurement]");
    assert.ok((await traceModes(page)).every((trace) => trace.mode === "lines+markers"));
    assert.equal((await chartState(page)).pointsCaption, "隐藏采样点");
  });

  it("names a point without a trace name by the catalogue and shows an invalid time as it comes", async () => {
    const { page } = await browser.open(report.path);
    // The chart library reports the line that it cannot place at an invalid date; page errors stay fatal.
    browser.tolerateConsole(/^console error: (ERROR: unrecognized date not <a> date|Error: <path> attribute d: Expected number)/);
    await clickButton(page, '[data-language="en"]');
    await clickButton(page, "[data-start-point-measurement]");
    await page.evaluate(() => document.getElementById("can-scope-chart").emit("plotly_click", { points: [] }));
    await page.evaluate(() => document.getElementById("can-scope-chart").emit("plotly_click", {}));
    assert.deepEqual(await measurementShapes(page), []);
    await page.evaluate(() => document.getElementById("can-scope-chart").emit("plotly_click",
      { points: [{ x: "not <a> date", y: 2.5, fullData: {}, data: {} }] }));
    assert.equal((await resultLine(page)).html,
      "Blue：<strong>Signal</strong>，Time：not &lt;a&gt; date，Value：<strong>2.5</strong>；" +
      "Click a second sample point to mark the orange line.");
    await page.evaluate(() => document.getElementById("can-scope-chart").emit("plotly_click",
      { points: [{ x: "2025-03-01 14:05:20", y: 1, data: { name: "a<b" } }] }));
    const html = (await resultLine(page)).html;
    assert.match(html, /Orange：<strong>a&lt;b<\/strong>，Time：14:05:20\.000，Value：<strong>1<\/strong> ｜ <strong>Time difference：/);
  });
});

describe("two-point measurement, relative time", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    report = makeDemoReport({ relativeTime: true });
  });

  it("writes point times in seconds with six decimals in every language", async () => {
    const { page } = await browser.open(report.path);
    await clickButton(page, "[data-start-point-measurement]");
    await clickSample(page, ENGINE, 3);
    for (const code of ["zh-CN", "en", "ja", "ko"]) {
      await clickButton(page, `[data-language="${code}"]`);
      assert.match((await resultLine(page)).html, /：1\.500000 s，/, code);
    }
  });

  it("gives a falling signal a negative value difference", async () => {
    const { page } = await browser.open(report.path);
    await clickButton(page, '[data-language="ko"]');
    await clickButton(page, "[data-start-point-measurement]");
    await clickSample(page, BRAKE, 4);
    await clickSample(page, BRAKE, 9);
    assert.equal((await resultLine(page)).html,
      "파란선：<strong>BrakePressure</strong>，시간：2.250000 s，값：<strong>98 bar</strong> ｜ " +
      "주황선：<strong>BrakePressure</strong>，시간：4.750000 s，값：<strong>95.5 bar</strong> ｜ " +
      "<strong>시간 차이：2.5 s</strong>，값 차이 <strong>-2.5 bar</strong>");
  });
});
