// A browser without WebGL (Chromium with WebGL switched off): the chart is drawn with SVG
// traces from the reduced samples, the status says so, and the export keeps WebGL traces.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { before, describe, it } from "node:test";
import { openReport } from "./support/browser.mjs";
import { clickButton, clickSample, resultLine, setXRange } from "./support/chart.mjs";
import { drawnData, makeDemoReport, makeDenseReport, makeTempDir, DENSE_FAST_COUNT } from "./support/report.mjs";
import { useBrowser } from "./support/suite.mjs";

const SCREENSHOTS = process.env.TOLVANE_SCREENSHOTS;

// What the page shows: trace types, SVG lines drawn, plotly's no-WebGL notice, the badge.
async function drawing(page) {
  return page.evaluate(() => {
    const graph = document.getElementById("can-scope-chart");
    return {
      types: graph._fullData.map((trace) => trace.type),
      svgLines: graph.querySelectorAll(".scatterlayer .trace path.js-line").length,
      glCanvases: graph.querySelectorAll("canvas.gl-canvas").length,
      notice: /WebGL is not supported/.test(graph.textContent),
      badge: document.querySelector(".live").textContent,
      shown: graph.data.map((trace) => trace.x.length),
    };
  });
}

describe("a browser without WebGL", () => {
  const browser = useBrowser(["--disable-webgl", "--disable-3d-apis"]);
  let reports;
  before(() => {
    reports = { small: makeDemoReport().path, dense: makeDenseReport().path };
  });

  it("draws SVG lines, reduced for large traces, and says so in the status in every language", async () => {
    for (const [name, report] of Object.entries(reports)) {
      const { page } = await browser.open(report);
      assert.equal(await page.evaluate(() => document.createElement("canvas").getContext("webgl")), null, "WebGL is off");
      const shown = await drawing(page);
      assert.deepEqual({ ...shown, shown: undefined }, { types: ["scatter", "scatter", "scatter"], svgLines: 3, glCanvases: 0,
        notice: false, badge: "● 就绪 · 未使用 WebGL 绘制", shown: undefined }, name);
      if (name === "dense") assert.ok(shown.shown[0] < DENSE_FAST_COUNT / 4, `${name}: ${shown.shown}`);
      await clickButton(page, '[data-language="en"]');
      assert.equal((await drawing(page)).badge, "● READY · DRAWN WITHOUT WEBGL");
      await clickButton(page, '[data-language="ko"]');
      assert.equal((await drawing(page)).badge, await page.evaluate(() => translations.ko.ready_without_webgl));
      if (SCREENSHOTS) await page.screenshot({ path: path.join(SCREENSHOTS, `without_webgl_${name}.png`), fullPage: true });
    }
  });

  it("measures, zooms and exports as with WebGL, and the copy is written with WebGL traces", async () => {
    const { page } = await browser.open(reports.dense);
    await clickButton(page, '[data-language="en"]');
    await setXRange(page, ["2025-03-01 14:06:11.3012", "2025-03-01 14:06:11.4012"]);
    assert.ok((await drawing(page)).shown[0] < 40, "a short range shows its few samples");
    await clickButton(page, "[data-start-point-measurement]");
    await clickSample(page, 0, 3);
    await clickSample(page, 0, 6);
    assert.match((await resultLine(page)).text, /Time difference：[\d.,]+ ms/);

    const [download] = await Promise.all([page.waitForEvent("download"), page.locator("[data-export-remarks]").click()]);
    const copyPath = path.join(makeTempDir("tolvane-export-"), download.suggestedFilename());
    await download.saveAs(copyPath);
    assert.deepEqual(drawnData(fs.readFileSync(copyPath, "utf8")).map((trace) => trace.type), ["scattergl", "scattergl", "scattergl"]);
    const { page: copy } = await browser.open(copyPath);
    assert.deepEqual((await drawing(copy)).types, ["scatter", "scatter", "scatter"]);
  });
});

// WebGL whose context lacks one of the two extensions that the chart's WebGL traces need.
describe("a browser whose WebGL lacks an extension the chart needs", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    report = makeDemoReport().path;
  });

  for (const missing of ["ANGLE_instanced_arrays", "OES_element_index_uint"]) {
    it(`draws SVG lines without ${missing}, in both layouts`, async () => {
      const context = await browser.newContext();
      await context.addInitScript((missing) => {
        const getExtension = WebGLRenderingContext.prototype.getExtension;
        WebGLRenderingContext.prototype.getExtension = function withoutOne(name) {
          return name === missing ? null : getExtension.call(this, name);
        };
      }, missing);
      const page = await openReport(context, report);
      assert.notEqual(await page.evaluate(() => document.createElement("canvas").getContext("webgl")), null, "WebGL is on");
      const shown = await drawing(page);
      assert.deepEqual([shown.types, shown.svgLines, shown.glCanvases, shown.badge],
        [["scatter", "scatter", "scatter"], 3, 0, "● 就绪 · 未使用 WebGL 绘制"]);
      await clickButton(page, '[data-chart-layout="lanes"]');
      await page.waitForFunction(() => chartLanes.isLanes(document.getElementById("can-scope-chart")));
      await clickButton(page, '[data-chart-layout="overlay"]');
      await page.waitForFunction(() => !chartLanes.isLanes(document.getElementById("can-scope-chart")));
      assert.deepEqual((await drawing(page)).types, ["scatter", "scatter", "scatter"]);
    });
  }
});
