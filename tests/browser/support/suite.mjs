// Hooks shared by the browser test files: one browser per file, fresh contexts per test, and a
// check after every test that no page error, console error or network request occurred.
import assert from "node:assert/strict";
import { after, afterEach, before } from "node:test";
import { launchBrowser, openContext, openReport } from "./browser.mjs";

// `extraArgs`: further Chromium switches for the file's browser.
export function useBrowser(extraArgs = []) {
  const state = { browser: null, contexts: [], tolerated: [] };
  before(async () => {
    state.browser = await launchBrowser(extraArgs);
  });
  afterEach(async () => {
    const problems = state.contexts.flatMap((entry) => entry.problems)
      .filter((problem) => !state.tolerated.some((pattern) => pattern.test(problem)));
    state.tolerated = [];
    await Promise.all(state.contexts.map((entry) => entry.context.close()));
    state.contexts = [];
    assert.deepEqual(problems, [], "the pages ran without errors and without network requests");
  });
  after(async () => {
    if (state.browser) await state.browser.close();
  });

  return {
    // Console errors that the chart library itself logs for input a test feeds it on purpose.
    tolerateConsole(pattern) {
      state.tolerated.push(pattern);
    },
    async newContext(options) {
      const entry = await openContext(state.browser, options);
      state.contexts.push(entry);
      return entry.context;
    },
    // A fresh context with the report open; the context is returned beside the page.
    async open(reportPath, options) {
      const context = await this.newContext(options);
      const page = await openReport(context, reportPath);
      return { context, page };
    },
  };
}
