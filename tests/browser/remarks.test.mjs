// Analysis notes: the life cycle of a note, storage, the legacy record and malformed input.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";
import { remarkCards, remarksStatus, storageKey, storedRecords, writeNote } from "./support/remarks.mjs";
import { makeDemoReport } from "./support/report.mjs";
import { useBrowser } from "./support/suite.mjs";
import { fileUrl, waitForChart } from "./support/browser.mjs";

const TITLE = "CAN signals: demo.asc";
const KEY = storageKey(TITLE);
const ISO_TIME = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

async function reload(page) {
  await page.reload();
  await waitForChart(page);
}

// Puts records into the report's storage before the viewer reads it.
async function openWithStorage(browser, reportPath, records) {
  const { page } = await browser.open(reportPath);
  await page.evaluate((records) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(records)) localStorage.setItem(key, value);
  }, records);
  await reload(page);
  return page;
}

describe("analysis notes", () => {
  const browser = useBrowser();
  let report;
  before(() => {
    report = makeDemoReport();
  });

  it("saves, edits, cancels and deletes notes, keeping storage in step and surviving a reload", async () => {
    const { page } = await browser.open(report.path);
    assert.equal(await page.title(), TITLE);
    await page.locator('[data-language="en"]').click();
    page.on("dialog", (dialog) => {
      assert.equal(dialog.type(), "confirm");
      assert.equal(dialog.message(), "Delete this note?");
      return page.confirmAnswer ? dialog.accept() : dialog.dismiss();
    });

    await writeNote(page, "  \n\t ");
    assert.deepEqual(await remarksStatus(page), { text: "Enter a note before saving", state: "empty" });
    assert.deepEqual(await storedRecords(page), {});
    assert.deepEqual(await remarkCards(page), []);

    await writeNote(page, "  first <b>note</b> & \"more\"\nsecond line  ");
    assert.deepEqual(await remarksStatus(page), { text: "New note saved", state: "saved" });
    assert.equal(await page.locator("[data-remark-input]").inputValue(), "");
    await writeNote(page, "another note");
    const cards = await remarkCards(page);
    assert.equal(cards.length, 2);
    assert.equal(cards[0].content, "first <b>note</b> & \"more\"\nsecond line");
    assert.equal(cards[0].contentMarkup, "first &lt;b&gt;note&lt;/b&gt; &amp; \"more\"\nsecond line");
    assert.match(cards[0].savedAt, ISO_TIME);
    assert.equal(cards[0].timeLabel, "Saved " + new Date(cards[0].savedAt).toLocaleString("en-US", { hourCycle: "h23" }));
    assert.deepEqual(cards[0].buttons, [
      { text: "Edit", type: "button", className: "axis-button", data: ["data-edit-remark=0"] },
      { text: "Delete", type: "button", className: "axis-button remark-delete", data: ["data-delete-remark=0"] },
    ]);
    const stored = JSON.parse((await storedRecords(page))[KEY]);
    assert.deepEqual(stored, cards.map((card) => ({ content: card.content, savedAt: card.savedAt })));
    assert.deepEqual(Object.keys(stored[0]), ["content", "savedAt"]);

    // Edit and save: new text, renewed time.
    await page.locator("[data-edit-remark='0']").click();
    let editing = await remarkCards(page);
    assert.equal(editing[0].editor, cards[0].content);
    assert.deepEqual(editing[0].buttons.map((button) => [button.text, button.data[0]]),
      [["Save changes", "data-save-remark-edit=0"], ["Cancel", "data-cancel-remark-edit=0"]]);
    assert.deepEqual(await remarksStatus(page), { text: "New note saved", state: "saved" }, "opening an editor keeps the status");
    await page.locator("[data-remark-editor='0']").fill("   ");
    await page.locator("[data-save-remark-edit='0']").click();
    assert.deepEqual(await remarksStatus(page), { text: "Enter a note before saving", state: "empty" });
    assert.equal((await remarkCards(page))[0].editor, "   ", "the editor stays open");
    await page.waitForTimeout(5);
    await page.locator("[data-remark-editor='0']").fill("  edited note ");
    await page.locator("[data-save-remark-edit='0']").click();
    const edited = await remarkCards(page);
    assert.equal(edited[0].content, "edited note");
    assert.ok(new Date(edited[0].savedAt) > new Date(cards[0].savedAt), "the saved time is renewed");
    assert.deepEqual(await remarksStatus(page), { text: "Note updated", state: "updated" });
    assert.equal(JSON.parse((await storedRecords(page))[KEY])[0].content, "edited note");

    // Edit then cancel: text and time stay; a second edit moves the single editor.
    await page.locator("[data-edit-remark='0']").click();
    await page.locator("[data-remark-editor='0']").fill("dropped");
    await page.locator("[data-edit-remark='1']").click();
    editing = await remarkCards(page);
    assert.deepEqual(editing.map((card) => card.editor), [null, "another note"]);
    assert.equal(editing[0].content, "edited note");
    await page.locator("[data-cancel-remark-edit='1']").click();
    assert.deepEqual(await remarkCards(page), edited);
    assert.deepEqual(await remarksStatus(page), { text: "Note updated", state: "updated" });

    // Declined deletion changes nothing; accepted deletion removes the note.
    page.confirmAnswer = false;
    const storageBefore = await storedRecords(page);
    await page.locator("[data-delete-remark='0']").click();
    assert.deepEqual(await remarkCards(page), edited);
    assert.deepEqual(await storedRecords(page), storageBefore);
    assert.deepEqual(await remarksStatus(page), { text: "Note updated", state: "updated" });
    page.confirmAnswer = true;
    await page.locator("[data-delete-remark='0']").click();
    assert.deepEqual((await remarkCards(page)).map((card) => card.content), ["another note"]);
    assert.deepEqual(await remarksStatus(page), { text: "Note deleted", state: "deleted" });
    assert.deepEqual(JSON.parse((await storedRecords(page))[KEY]).map((entry) => entry.content), ["another note"]);

    await reload(page);
    const reloaded = await remarkCards(page);
    assert.deepEqual(reloaded.map((card) => [card.content, card.savedAt]), [["another note", edited[1].savedAt]]);
    assert.equal(reloaded[0].timeLabel.startsWith("保存于 "), true, "a reload shows the page's language");
    assert.equal(await remarksStatus(page).then((status) => status.state), null);
  });

  it("follows a language switch: redraws an open editor from the saved text, keeps the new-note field", async () => {
    const page = await openWithStorage(browser, report.path,
      { [KEY]: JSON.stringify([{ content: "kept", savedAt: "2025-03-01T14:05:09.000Z" }]) });
    await writeNote(page, "");
    await page.locator("[data-edit-remark='0']").click();
    await page.locator("[data-remark-editor='0']").fill("typed but not saved");
    await page.locator("[data-remark-input]").fill("draft in the field");
    await page.locator('[data-language="ko"]').click();
    const cards = await remarkCards(page);
    assert.equal(cards[0].editor, "kept");
    assert.deepEqual(cards[0].buttons.map((button) => button.text), ["변경 저장", "취소"]);
    assert.equal(cards[0].timeLabel, "저장 시간 " + new Date("2025-03-01T14:05:09.000Z").toLocaleString("ko-KR", { hourCycle: "h23" }));
    assert.equal(await page.locator("[data-remark-input]").inputValue(), "draft in the field");
    assert.deepEqual(await remarksStatus(page), { text: "저장할 메모를 입력하세요", state: "empty" });
    assert.equal(await page.locator("[data-remarks-hint]").textContent(),
      await page.evaluate(() => translations.ko.remarks_hint));
  });

  it("formats note times in each language's locale on a 24-hour clock", async () => {
    const page = await openWithStorage(browser, report.path,
      { [KEY]: JSON.stringify([{ content: "afternoon", savedAt: "2025-03-01T14:05:09.000Z" }]) });
    const expected = {
      "zh-CN": "保存于 2025/3/1 14:05:09",
      en: "Saved 3/1/2025, 14:05:09",
      ja: "保存時刻 2025/3/1 14:05:09",
      ko: "저장 시간 2025. 3. 1. 14시 5분 9초",
    };
    for (const [code, label] of Object.entries(expected)) {
      await page.locator(`[data-language="${code}"]`).click();
      assert.equal((await remarkCards(page))[0].timeLabel, label, code);
    }
  });

  it("reads the legacy plain-text record with its companion time and replaces it on the first save", async () => {
    const page = await openWithStorage(browser, report.path,
      { [KEY]: "  legacy <note>\n", [`${KEY}:updated-at`]: "2025-03-01T14:05:09.000Z" });
    await page.locator('[data-language="en"]').click();
    const cards = await remarkCards(page);
    assert.equal(cards.length, 1);
    assert.equal(cards[0].content, "  legacy <note>\n");
    assert.equal(cards[0].savedAt, "2025-03-01T14:05:09.000Z");
    assert.equal(cards[0].timeLabel, "Saved 3/1/2025, 14:05:09");
    await writeNote(page, "new");
    const records = await storedRecords(page);
    assert.deepEqual(JSON.parse(records[KEY]).map((entry) => entry.content), ["  legacy <note>\n", "new"]);
    assert.equal(JSON.parse(records[KEY])[0].savedAt, "2025-03-01T14:05:09.000Z");
    assert.equal(records[`${KEY}:updated-at`], "2025-03-01T14:05:09.000Z", "the companion key is left as it was");
  });

  const malformed = [
    ["a list whose second element lacks savedAt", JSON.stringify([{ content: "one", savedAt: "2025-03-01T14:05:09.000Z" },
      { content: "two" }]), [["one", "2025-03-01T14:05:09.000Z"]]],
    ["a list of wrong elements", JSON.stringify([1, null, "x", [], { content: 5, savedAt: "t" }, { content: "c", savedAt: 7 }]), []],
    ["JSON that is not a list", '{"content":"x"}', [['{"content":"x"}', "2024-12-31T23:00:00.000Z"]]],
    ["broken JSON", '[{"content": ', [['[{"content": ', "2024-12-31T23:00:00.000Z"]]],
    ["blank text", "  \n ", []],
    ["a note whose time is no date", JSON.stringify([{ content: "undated", savedAt: "yesterday" }]), [["undated", "yesterday"]]],
  ];
  for (const [name, value, expected] of malformed) {
    it(`handles a stored record holding ${name}`, async () => {
      const page = await openWithStorage(browser, report.path,
        { [KEY]: value, [`${KEY}:updated-at`]: "2024-12-31T23:00:00.000Z" });
      const cards = await remarkCards(page);
      assert.deepEqual(cards.map((card) => [card.content, card.savedAt]), expected);
      if (name.includes("no date")) assert.equal(cards[0].timeLabel, "");
    });
  }

  it("gives a legacy note without any saved time the current time", async () => {
    const page = await openWithStorage(browser, report.path, { [KEY]: "no time" });
    const [card] = await remarkCards(page);
    assert.match(card.savedAt, ISO_TIME);
    assert.ok(Math.abs(new Date(card.savedAt) - Date.now()) < 60000);
  });

  it("works without storage when every storage access throws", async () => {
    const context = await browser.newContext();
    await context.addInitScript(() => {
      const refuse = () => { throw new DOMException("storage disabled", "SecurityError"); };
      Object.defineProperty(window, "localStorage", { configurable: true, get: refuse });
    });
    const page = await context.newPage();
    await page.goto(fileUrl(report.path));
    await waitForChart(page);
    await page.locator('[data-language="en"]').click();
    await writeNote(page, "only in memory");
    assert.deepEqual((await remarkCards(page)).map((card) => card.content), ["only in memory"]);
    assert.deepEqual(await remarksStatus(page), { text: "New note saved", state: "saved" });
    await page.locator("[data-edit-remark='0']").click();
    await page.locator("[data-save-remark-edit='0']").click();
    assert.deepEqual(await remarksStatus(page), { text: "Note updated", state: "updated" });
    await reload(page);
    assert.deepEqual(await remarkCards(page), []);
  });

  it("works when storage reads succeed but writes throw", async () => {
    const context = await browser.newContext();
    await context.addInitScript(() => {
      Storage.prototype.setItem = () => { throw new DOMException("quota", "QuotaExceededError"); };
    });
    const page = await context.newPage();
    await page.goto(fileUrl(report.path));
    await waitForChart(page);
    await writeNote(page, "unsaved");
    assert.deepEqual((await remarkCards(page)).map((card) => card.content), ["unsaved"]);
    assert.equal((await remarksStatus(page)).state, "saved");
  });
});
