// Headless Chromium for the report tests: the system's chromium, network cut off, every page
// error and console error recorded so a test can fail on them.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const LAUNCH_ARGS = [
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

export function chromiumPath() {
  if (process.env.TOLVANE_CHROMIUM) return process.env.TOLVANE_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      const found = execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
      if (found) return found;
    } catch (error) {
      // try the next name
    }
  }
  if (fs.existsSync("/usr/bin/chromium")) return "/usr/bin/chromium";
  throw new Error("chromium was not found on PATH");
}

// `extraArgs` are further Chromium switches, such as "--disable-webgl".
export function launchBrowser(extraArgs = []) {
  return chromium.launch({ executablePath: chromiumPath(), args: [...LAUNCH_ARGS, ...extraArgs], headless: true });
}

// A browser context whose pages may load file: addresses only; `problems` collects page errors,
// console errors and every request that tried to leave the machine.
export async function openContext(browser, options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, timezoneId: "UTC", locale: "en-US", viewport: { width: 1400, height: 1200 }, ...options });
  const problems = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith("file:") || url.startsWith("blob:") || url.startsWith("data:")) return route.continue();
    problems.push(`network request: ${url}`);
    return route.abort();
  });
  context.on("page", (page) => watchPage(page, problems));
  return { context, problems };
}

function watchPage(page, problems) {
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console error: ${message.text()}`);
  });
  page.on("request", (request) => {
    const url = request.url();
    if (!url.startsWith("file:") && !url.startsWith("blob:") && !url.startsWith("data:")) {
      problems.push(`request left the page: ${url}`);
    }
  });
}

export function fileUrl(filePath) {
  return pathToFileURL(filePath).href;
}

// Opens a report and waits until the chart is drawn and the viewer has run.
export async function openReport(context, filePath) {
  const page = await context.newPage();
  await page.goto(fileUrl(filePath));
  await waitForChart(page);
  return page;
}

// The chart is drawn, with its packed traces once they are unpacked.
export async function waitForChart(page) {
  await page.waitForFunction(() => {
    const graph = document.getElementById("can-scope-chart");
    return graph && graph._fullLayout && graph._fullLayout.xaxis && Array.isArray(graph.data) &&
      document.querySelector(".scatterlayer, canvas") !== null;
  });
  await samplesReady(page);
}

// Whether the chart's packed traces were unpacked and drawn (null: it has none).
export function samplesReady(page) {
  return page.evaluate(() => typeof chartReduction === "undefined" ? null :
    chartReduction.samplesReady(document.getElementById("can-scope-chart")));
}
