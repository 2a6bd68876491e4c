// The collaboration export: refusals, the downloaded copy and how it behaves when opened elsewhere.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { before, describe, it } from "node:test";
import { openReport, waitForChart } from "./support/browser.mjs";
import { clickButton, clickSample, measurementShapes, resultLine, traceModes, yRanges } from "./support/chart.mjs";
import { remarkCards, remarksStatus, storedRecords, writeNote } from "./support/remarks.mjs";
import { makeDemoReport, makeTempDir } from "./support/report.mjs";
import { useBrowser } from "./support/suite.mjs";

function countDownloads(page) {
  const downloads = [];
  page.on("download", (download) => downloads.push(download));
  return downloads;
}

async function exportCopy(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.locator("[data-export-remarks]").click()]);
  const target = path.join(makeTempDir("tolvane-export-"), download.suggestedFilename());
  await download.saveAs(target);
  return { name: download.suggestedFilename(), path: target };
}

async function chartView(page) {
  return page.evaluate(() => {
    const graph = document.getElementById("can-scope-chart");
    return { x: graph._fullLayout.xaxis.range, hovermode: graph._fullLayout.hovermode };
  });
}

// Rewrites a report's html start tag, as an exported copy would carry it.
function reportWithRootAttributes(reportPath, attributes, fileName) {
  const text = fs.readFileSync(reportPath, "utf8");
  const changed = text.replace(/<html lang="([^"]*)">/, (tag, lang) => `<html lang="${lang}" ${attributes}>`);
  assert.notEqual(changed, text);
  const target = path.join(path.dirname(reportPath), fileName);
  fs.writeFileSync(target, changed);
  return target;
}

describe("collaboration export", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    report = makeDemoReport();
  });

  it("refuses while the new-note field holds text or an editor is open", async () => {
    const { page } = await browser.open(report.path);
    const downloads = countDownloads(page);
    await page.locator('[data-language="en"]').click();
    await page.locator("[data-remark-input]").fill("  unsaved  ");
    await page.locator("[data-export-remarks]").click();
    assert.deepEqual(await remarksStatus(page), { text: "Save or cancel unfinished notes before exporting", state: "export_pending" });
    await page.locator("[data-remark-input]").fill(" \n ");
    await writeNote(page, "saved");
    await page.locator("[data-edit-remark='0']").click();
    await page.locator("[data-export-remarks]").click();
    assert.equal((await remarksStatus(page)).state, "export_pending");
    await page.locator('[data-language="ja"]').click();
    assert.deepEqual(await remarksStatus(page), { text: await page.evaluate(() => translations.ja.remarks_export_pending),
      state: "export_pending" });
    await page.waitForTimeout(300);
    assert.equal(downloads.length, 0);
  });

  it("fails cleanly when the library template, the chart container or the chart data is missing", async () => {
    const breakages = [
      () => document.querySelector("[data-plotly-library]").remove(),
      () => document.querySelector(".chart").classList.remove("chart"),
      () => { document.getElementById("can-scope-chart").layout = undefined; },
    ];
    for (const breakage of breakages) {
      const { page } = await browser.open(report.path);
      const downloads = countDownloads(page);
      await page.evaluate(breakage);
      await page.locator("[data-export-remarks]").click();
      assert.deepEqual(await remarksStatus(page), { text: "导出失败，请在本地 HTML 文件中重试", state: "export_failed" });
      await page.waitForTimeout(300);
      assert.equal(downloads.length, 0);
    }
  });

  it("downloads a read-only copy with the notes, zoom, scaling, points and measurement lines of the moment", async () => {
    const { page } = await browser.open(report.path);
    await page.locator('[data-language="en"]').click();
    await writeNote(page, "first <script>alert(1)</script> & note");
    await writeNote(page, "second\nnote");
    const notes = (await remarkCards(page)).map((card) => ({ content: card.content, savedAt: card.savedAt }));
    await page.evaluate(() => Plotly.relayout("can-scope-chart", { "xaxis.range": ["2025-03-01 14:05:12", "2025-03-01 14:05:40"] }));
    await clickButton(page, '[data-axis-scale="0.65"]');
    await clickButton(page, "[data-toggle-sample-points]");
    await clickButton(page, "[data-start-point-measurement]");
    await clickSample(page, 0, 20);
    await clickSample(page, 0, 30);
    await clickButton(page, '[data-language="ja"]');
    const liveView = await chartView(page);
    const liveRanges = await yRanges(page);
    const liveShapes = await measurementShapes(page);
    const liveResult = await resultLine(page);
    const storageBefore = await storedRecords(page);

    const copy = await exportCopy(page);
    assert.equal(copy.name, "report_collaboration.html");
    const text = fs.readFileSync(copy.path, "utf8");
    assert.ok(text.startsWith("<!doctype html>\n<html"));
    // The live page is left as it was.
    assert.equal(await remarksStatus(page).then((status) => status.state), "saved");
    assert.equal(await page.locator("[data-remarks-composer]").count(), 1);
    assert.equal(await page.locator("[data-plotly-library]").count(), 1);
    assert.deepEqual(await storedRecords(page), storageBefore);
    assert.equal(await page.evaluate(() => document.documentElement.hasAttribute("data-report-mode")), false);

    // Opened in another browser profile: nothing in its storage, and it must stay so.
    const { page: shared } = await browser.open(copy.path);
    const root = await shared.evaluate(() => ({
      mode: document.documentElement.getAttribute("data-report-mode"),
      lang: document.documentElement.getAttribute("lang"),
      remarks: JSON.parse(decodeURIComponent(document.documentElement.getAttribute("data-report-remarks"))),
      updatedAt: document.documentElement.hasAttribute("data-report-remarks-updated-at"),
      composer: document.querySelectorAll("[data-remarks-composer], [data-remark-input], [data-save-remark], [data-export-remarks], [data-remarks-status]").length,
      template: document.querySelectorAll("template[data-plotly-library]").length,
      hint: document.querySelector("[data-remarks-hint]").textContent,
      libraryScripts: [...document.querySelectorAll(".chart script")].filter((script) => script.text.includes("window.Plotly = Plotly")).length,
      chart: [document.getElementById("can-scope-chart").className.split(" ")[0], document.getElementById("can-scope-chart").getAttribute("style")],
    }));
    assert.deepEqual(root, {
      mode: "collaboration", lang: "zh-CN", remarks: notes, updatedAt: false, composer: 0, template: 0,
      hint: "这是协作报告的只读快照；备注已随该 HTML 文件固化，供接收方查看。", libraryScripts: 1,
      chart: ["plotly-graph-div", "height:100%; width:100%;"],
    });
    const sharedCards = await remarkCards(shared);
    assert.deepEqual(sharedCards.map((card) => ({ content: card.content, savedAt: card.savedAt })), notes);
    assert.ok(sharedCards.every((card) => card.buttons.length === 0));
    assert.equal(sharedCards[0].contentMarkup, "first &lt;script&gt;alert(1)&lt;/script&gt; &amp; note");
    assert.deepEqual(await chartView(shared), liveView);
    assert.deepEqual(await yRanges(shared), liveRanges);
    assert.deepEqual(await measurementShapes(shared), liveShapes);
    assert.ok((await traceModes(shared)).every((trace) => trace.mode === "lines+markers" && trace.size === 5));
    assert.equal((await resultLine(shared)).html, liveResult.html, "the result line comes along as it stood");
    assert.equal(await shared.evaluate(() => document.getElementById("can-scope-chart")._fullLayout.xaxis.title.text), "实际时间");

    // The copy's own controls work, and a new measurement keeps the exported lines as its base.
    await clickButton(shared, '[data-language="en"]');
    assert.equal(await shared.locator("[data-remarks-hint]").textContent(),
      "This is a read-only collaboration snapshot. Notes are embedded in this HTML file for recipients to view.");
    assert.ok((await remarkCards(shared))[0].timeLabel.startsWith("Saved "));
    await clickButton(shared, "[data-start-point-measurement]");
    assert.equal((await measurementShapes(shared)).length, 2);
    await clickSample(shared, 0, 25);
    assert.deepEqual((await measurementShapes(shared)).map((shape) => shape.color), ["#58D6FF", "#FFB86B", "#58D6FF"]);
    await clickButton(shared, '[data-axis-scale="1.55"]');
    await shared.locator(".remarks-panel").click();
    assert.deepEqual(await storedRecords(shared), {}, "the copy writes nothing to storage");
  });

  it("names the copy after the page's file name", async () => {
    const cases = [
      ["report.html", "report_collaboration.html"],
      ["report.HTM", "report_collaboration.html"],
      ["my report.html", "my report_collaboration.html"],
      ["报告.htm", "报告_collaboration.html"],
    ];
    const context = await browser.newContext();
    for (const [fileName, expected] of cases) {
      const copyPath = path.join(makeTempDir(), fileName);
      fs.copyFileSync(report.path, copyPath);
      const page = await openReport(context, copyPath);
      const copy = await exportCopy(page);
      assert.equal(copy.name, expected, fileName);
      await page.close();
    }
    // Addresses that a file page cannot have: no extension (shown as text) and a folder.
    const page = await openReport(context, report.path);
    assert.deepEqual(await page.evaluate(() => ["/data/report", "/data/", "", "/a/b%20c.HtMl"].map((address) =>
      collaborationFileName(address))), ["report_collaboration.html", "Tolvane_CAN_report_collaboration.html",
      "Tolvane_CAN_report_collaboration.html", "b c_collaboration.html"]);
  });

  it("shows no notes for a malformed embedded encoding, and reads embedded legacy text with its time", async () => {
    const malformed = reportWithRootAttributes(report.path,
      'data-report-mode="collaboration" data-report-remarks="%E0%A4%A"', "malformed.html");
    const { page } = await browser.open(malformed);
    assert.deepEqual(await remarkCards(page), []);
    assert.equal(await remarksStatus(page).then((status) => status && status.state), null);
    await writeNote(page, "ignored in a copy");
    await page.locator("[data-export-remarks]").click();
    assert.deepEqual(await remarkCards(page), [], "a collaboration copy attaches no note handlers");
    assert.deepEqual(await storedRecords(page), {});

    const legacy = reportWithRootAttributes(report.path,
      `data-report-mode="collaboration" data-report-remarks="${encodeURIComponent("old & plain")}" ` +
      'data-report-remarks-updated-at="2025-03-01T14:05:09.000Z"', "legacy.html");
    const { page: legacyPage } = await browser.open(legacy);
    assert.deepEqual((await remarkCards(legacyPage)).map((card) => [card.content, card.savedAt, card.buttons.length]),
      [["old & plain", "2025-03-01T14:05:09.000Z", 0]]);

    const editable = reportWithRootAttributes(report.path, 'data-report-remarks=""', "empty_embedded.html");
    const { page: editablePage } = await browser.open(editable);
    await editablePage.evaluate(() => localStorage.setItem("tolvane-can:remarks:CAN signals: demo.asc", "stored"));
    await editablePage.reload();
    await waitForChart(editablePage);
    assert.deepEqual(await remarkCards(editablePage), [], "an embedded attribute, even empty, wins over storage");
  });
});
