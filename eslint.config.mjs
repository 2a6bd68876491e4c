// Lint rules for the report's page scripts and the browser tests (scripts/check-style.sh runs them).
import js from "@eslint/js";
import globals from "globals";

// What the report writer declares in the page before the viewer runs.
const pageDeclarations = { translations: "readonly", language: "writable", hasAbsoluteTime: "readonly" };

export default [
  js.configs.recommended,
  {
    // Plain browser scripts placed into the report page; the writer declares the page's
    // catalogue, language and time mode before the viewer, plotly.js defines Plotly.
    files: ["src/report/viewer.js", "src/report/chart_reduction.js", "src/report/chart_samples.js",
      "src/report/chart_lanes.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: { ...globals.browser, Plotly: "readonly", ...pageDeclarations },
    },
    rules: {
      // Top-level functions of a page script are the page's own: the tests call them.
      "no-unused-vars": ["error", { vars: "local", caughtErrors: "none" }],
    },
  },
  {
    files: ["src/report/viewer.js"],
    languageOptions: { globals: { chartLanes: "readonly", chartReduction: "readonly", chartSamples: "readonly" } },
  },
  {
    files: ["src/report/chart_reduction.js"],
    languageOptions: { globals: { chartLanes: "readonly", chartSamples: "readonly" } },
  },
  {
    // Node test files; the functions they hand to the page run in the browser.
    files: ["tests/browser/**/*.mjs", "bench/**/*.mjs"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "module",
      globals: {
        ...globals.node,
        ...globals.browser,
        ...pageDeclarations,
        Plotly: "readonly",
        chartLanes: "readonly",
        chartReduction: "readonly",
        chartSamples: "readonly",
        collaborationFileName: "readonly",
      },
    },
    rules: { "no-unused-vars": ["error", { caughtErrors: "none" }] },
  },
];
