// Language switch, Y axis scaling and sample points of a report, driven by clicks.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";
import { clickButton, traceModes, yRanges } from "./support/chart.mjs";
import { DEMO_UNITS, makeDemoReport } from "./support/report.mjs";
import { useBrowser } from "./support/suite.mjs";

const LANGUAGES = ["zh-CN", "en", "ja", "ko"];

async function shownTexts(page) {
  return page.evaluate(() => ({
    lang: document.documentElement.getAttribute("lang"),
    i18n: [...document.querySelectorAll("[data-i18n]")].map((element) => [element.getAttribute("data-i18n"), element.textContent]),
    active: [...document.querySelectorAll("[data-language].is-active")].map((button) => button.getAttribute("data-language")),
    placeholder: document.querySelector("[data-remark-input]").getAttribute("placeholder"),
    hint: document.querySelector("[data-remarks-hint]").textContent,
    measurementButton: document.querySelector("[data-start-point-measurement]").textContent,
    pointsButton: document.querySelector("[data-toggle-sample-points]").textContent,
    hoverTemplates: document.getElementById("can-scope-chart").data.map((trace) => trace.hovertemplate),
    xTitle: document.getElementById("can-scope-chart")._fullLayout.xaxis.title.text,
  }));
}

describe("language switch", () => {
  const browser = useBrowser();
  let absoluteReport;
  let relativeReport;
  before(() => {
    absoluteReport = makeDemoReport();
    relativeReport = makeDemoReport({ relativeTime: true });
  });

  it("opens in the page's language with every text, caption and chart label of that language", async () => {
    const { page } = await browser.open(absoluteReport.path);
    const catalogue = await page.evaluate(() => translations);
    assert.deepEqual(Object.keys(catalogue), LANGUAGES);
    const shown = await shownTexts(page);
    assert.equal(shown.lang, "zh-CN");
    assert.deepEqual(shown.active, ["zh-CN"]);
    for (const [key, value] of shown.i18n) assert.equal(value, catalogue["zh-CN"][key]);
    assert.equal(shown.xTitle, "实际时间");
    assert.equal(shown.measurementButton, "开始两点测量");
    assert.equal(shown.pointsButton, "显示采样点");
  });

  for (const [reportName, titleKey] of [["absolute", "actual_time"], ["relative", "relative_time"]]) {
    it(`switches every text, the lang attribute, the active button, hover labels and the x title (${reportName} time)`, async () => {
      const report = reportName === "absolute" ? absoluteReport : relativeReport;
      const { page } = await browser.open(report.path);
      const catalogue = await page.evaluate(() => translations);
      for (const code of ["en", "ja", "ko", "zh-CN"]) {
        await clickButton(page, `[data-language="${code}"]`);
        const texts = catalogue[code];
        const shown = await shownTexts(page);
        assert.equal(shown.lang, code);
        assert.deepEqual(shown.active, [code]);
        assert.ok(shown.i18n.length >= 9);
        for (const [key, value] of shown.i18n) assert.equal(value, texts[key], `${code} ${key}`);
        assert.equal(shown.placeholder, texts.remarks_placeholder);
        assert.equal(shown.hint, texts.remarks_hint);
        assert.equal(shown.measurementButton, texts.start);
        assert.equal(shown.pointsButton, texts.show);
        assert.deepEqual(shown.hoverTemplates, DEMO_UNITS.map((unit) =>
          `${texts.time}：%{x}<br>${texts.value}：%{y} ${unit}<extra></extra>`));
        assert.equal(shown.xTitle, texts[titleKey]);
      }
    });
  }

  it("keeps zoom, scaling and sample points, and a reload starts again in the page's language", async () => {
    const { page } = await browser.open(absoluteReport.path);
    await page.evaluate(() => Plotly.relayout("can-scope-chart", { "xaxis.range": ["2025-03-01 14:05:12", "2025-03-01 14:05:20"] }));
    await clickButton(page, '[data-axis-scale="0.65"]');
    await clickButton(page, "[data-toggle-sample-points]");
    const xBefore = await page.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis.range);
    const yBefore = await yRanges(page);
    await clickButton(page, '[data-language="ja"]');
    assert.deepEqual(await page.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis.range), xBefore);
    assert.deepEqual(await yRanges(page), yBefore);
    assert.ok((await traceModes(page)).every((trace) => trace.mode === "lines+markers" && trace.size === 5));
    assert.equal(await page.locator("[data-toggle-sample-points]").textContent(), "サンプル点を隠す");

    await page.reload();
    await page.waitForFunction(() => document.getElementById("can-scope-chart")._fullLayout);
    const shown = await shownTexts(page);
    assert.equal(shown.lang, "zh-CN");
    assert.equal(shown.pointsButton, "显示采样点");
    assert.ok((await traceModes(page)).every((trace) => trace.mode === "lines"));
  });
});

describe("axis scaling", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    report = makeDemoReport();
  });

  function assertScaled(after, before, factor) {
    for (const [axis, [low, high]] of Object.entries(before)) {
      const [newLow, newHigh] = after[axis];
      assert.ok(Math.abs((newLow + newHigh) / 2 - (low + high) / 2) < 1e-9 * Math.max(1, Math.abs(high)), `${axis} centre`);
      assert.ok(Math.abs((newHigh - newLow) - (high - low) * factor) < 1e-9 * Math.max(1, high - low), `${axis} span`);
    }
  }

  it("compresses and expands every y axis about its centre and restores them automatically", async () => {
    const { page } = await browser.open(report.path);
    const initial = await yRanges(page);
    assert.deepEqual(Object.keys(initial).sort(), ["yaxis", "yaxis2", "yaxis3"]);

    await clickButton(page, '[data-axis-scale="0.65"]');
    const once = await yRanges(page);
    assertScaled(once, initial, 0.65);
    await clickButton(page, '[data-axis-scale="0.65"]');
    const twice = await yRanges(page);
    assertScaled(twice, initial, 0.65 * 0.65);
    const autorange = await page.evaluate(() => ["yaxis", "yaxis2", "yaxis3"].map((axis) =>
      document.getElementById("can-scope-chart").layout[axis].autorange));
    assert.deepEqual(autorange, [false, false, false]);

    await clickButton(page, '[data-axis-scale="1.55"]');
    assertScaled(await yRanges(page), twice, 1.55);
    const xBefore = await page.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis.range);

    await clickButton(page, "[data-axis-auto]");
    const restored = await yRanges(page);
    for (const axis of Object.keys(initial)) {
      for (let end = 0; end < 2; end += 1) assert.ok(Math.abs(restored[axis][end] - initial[axis][end]) < 1e-9 * Math.max(1, Math.abs(initial[axis][end])));
    }
    assert.deepEqual(await page.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis.range), xBefore,
      "the x axis is never scaled");
  });
});

describe("sample points", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    report = makeDemoReport();
  });

  it("shows and hides the markers of every trace and captions its button", async () => {
    const { page } = await browser.open(report.path);
    const button = page.locator("[data-toggle-sample-points]");
    assert.ok((await traceModes(page)).every((trace) => trace.mode === "lines"));
    await button.click();
    assert.deepEqual(await traceModes(page), [0, 1, 2].map(() => ({ mode: "lines+markers", size: 5 })));
    assert.equal(await button.textContent(), "隐藏采样点");
    assert.equal(await button.evaluate((element) => element.classList.contains("is-active")), true);
    await button.click();
    assert.deepEqual(await traceModes(page), [0, 1, 2].map(() => ({ mode: "lines", size: 0 })));
    assert.equal(await button.textContent(), "显示采样点");
    assert.equal(await button.evaluate((element) => element.classList.contains("is-active")), false);
  });
});
