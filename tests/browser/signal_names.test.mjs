// Signal names with markup characters, as a definition file may hold them: shown as written
// in the legend, the axis titles, the signal chips and the measurement line (two signals, so
// that the chart shows its legend).
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { before, describe, it } from "node:test";
import { clickButton, clickSample, resultLine } from "./support/chart.mjs";
import { makeTempDir, RECORDING_START, runCli } from "./support/report.mjs";
import { useBrowser } from "./support/suite.mjs";

const NAME = `Spd<b>&"q"'`;

function makeReport(name = NAME) {
  const dir = makeTempDir();
  const definition = path.join(dir, "names.dbc");
  const log = path.join(dir, "names.asc");
  fs.writeFileSync(definition, `BO_ 256 Engine: 8 ECU\n SG_ ${name} : 0|16@1+ (1,0) [0|65535] "" Vector__XXX\n` +
    ` SG_ Plain : 16|8@1+ (1,0) [0|255] "" Vector__XXX\n`);
  const lines = [`date ${RECORDING_START}`, "base hex  timestamps absolute", `Begin Triggerblock ${RECORDING_START}`];
  for (let i = 0; i < 20; i += 1) lines.push(`   ${(i * 0.5).toFixed(6)} 1  100  Rx   d 8 ${(i + 1).toString(16).padStart(2, "0")} 00 00 00 00 00 00 00`);
  lines.push("End TriggerBlock", "");
  fs.writeFileSync(log, lines.join("\n"));
  return runCli({ log, definition, signals: [name, "Plain"], output: path.join(dir, "names.html") });
}

describe("signal names with markup characters", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    report = makeReport();
  });

  it("reads as written in the legend, the axis title and the chips", async () => {
    const { page } = await browser.open(report);
    const shown = await page.evaluate(() => ({
      legend: [...document.querySelectorAll(".legendtext")].map((element) => element.textContent),
      axisTitle: [...document.querySelectorAll('[class^="g-y"][class$="title"]')].map((element) => element.textContent),
      chips: [...document.querySelectorAll(".signal-chip")].map((element) => element.textContent),
    }));
    assert.deepEqual(shown, { legend: [NAME, "Plain"], axisTitle: [NAME, "Plain"], chips: [NAME, "Plain"] });
  });

  it("is escaped once in the measurement line", async () => {
    const { page } = await browser.open(report);
    await clickButton(page, '[data-language="en"]');
    await clickButton(page, "[data-start-point-measurement]");
    await clickSample(page, 0, 4);
    const line = await resultLine(page);
    assert.match(line.text, new RegExp(`^Blue：${NAME.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}，Time：14:05:11\\.000，Value：5；`));
    assert.match(line.html, /^Blue：<strong>Spd&lt;b&gt;&amp;"q"'<\/strong>，/);
  });

  it("cut to 80 characters, keeps a name of 100,000 from stretching the page", async () => {
    const { page } = await browser.open(makeReport("L".repeat(100000)), { viewport: { width: 1100, height: 900 } });
    const shown = await page.evaluate(() => ({
      width: document.documentElement.scrollWidth,
      legend: document.querySelector(".legendtext").textContent,
      tooltip: document.querySelector(".signal-chip").getAttribute("title").length,
    }));
    assert.ok(shown.width <= 1100, `the page is ${shown.width} px wide`);
    assert.equal(shown.legend, "L".repeat(80) + "…");
    assert.equal(shown.tooltip, 100000);
  });
});
