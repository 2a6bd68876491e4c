// Viewer of the CAN signal report: language switch, Y axis scaling, sample points,
// two-point measurement, analysis notes and the collaboration export.
//
// The report writer places this file at the end of the page's last script, right after
// three declarations of its own, in this order:
//   const translations = {...};       // the whole report catalogue, language -> key -> text
//   let language = "zh-CN";           // the page's language
//   const hasAbsoluteTime = false;    // true when the x axis shows dates
// Plain browser script: no modules, no build step; it runs once when the page loads.

const root = document.documentElement;
const graph = document.getElementById("can-scope-chart");

function text(key) {
  return translations[language][key];
}

function currentLocale() {
  return text("locale");
}

const isCollaborationReport = root.getAttribute("data-report-mode") === "collaboration";

// ---------------------------------------------------------------------------------------------
// Formatting and escaping

function escapeHtml(value) {
  return String(value)
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

function formatValue(value) {
  return Number(value).toLocaleString(currentLocale(), { maximumFractionDigits: 6 });
}

function formatPointTime(x) {
  if (typeof x === "number") return x.toFixed(6) + " s";
  const date = new Date(x);
  if (Number.isNaN(date.getTime())) return String(x);
  return date.toLocaleTimeString(currentLocale(), {
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
    fractionalSecondDigits: 3,
    hourCycle: "h23",
  });
}

function pointTimeMilliseconds(x) {
  if (typeof x === "number") return x * 1000;
  return new Date(x).getTime();
}

function formatTimeDifference(first, second) {
  const difference = Math.abs(pointTimeMilliseconds(second.x) - pointTimeMilliseconds(first.x));
  const range = graph._fullLayout.xaxis.range;
  const visibleSpan = Math.abs(pointTimeMilliseconds(range[1]) - pointTimeMilliseconds(range[0]));
  if (visibleSpan <= 10000 || difference < 1000) {
    return difference.toLocaleString(currentLocale(), { maximumFractionDigits: 3 }) + " ms";
  }
  return (difference / 1000).toLocaleString(currentLocale(), { maximumFractionDigits: 6 }) + " s";
}

// Chart labels (trace names, value texts) are escaped text already, as the chart takes them:
// read back to plain text, then escaped once for the page.
function chartLabelText(label) {
  const reader = document.createElement("textarea");
  reader.innerHTML = label;
  return reader.value;
}

function formatPoint(point, label) {
  return (
    label + "：<strong>" + escapeHtml(chartLabelText(point.signalName)) + "</strong>，" +
    text("time") + "：" + escapeHtml(formatPointTime(point.x)) + "，" +
    text("value") + "：<strong>" + withUnit(formatValue(point.y), point.unit) +
    (point.valueText ? " (" + escapeHtml(chartLabelText(point.valueText)) + ")" : "") + "</strong>"
  );
}

// A number of the measurement followed by its signal's unit (an escaped chart text), if any.
function withUnit(number, unit) {
  return unit ? number + " " + escapeHtml(chartLabelText(unit)) : number;
}

// ---------------------------------------------------------------------------------------------
// Value texts of status signals
//
// A status signal's trace carries meta.value_table, [value, escaped text] pairs, placed at
// the decoded value of each raw value. The readouts look a sample's value up there: the
// hover reads its readouts from customdata, built here, so the page holds no text per sample.

const valueTextMaps = new Map();

function valueTextsOf(trace) {
  if (!trace || !trace.meta || !Array.isArray(trace.meta.value_table)) return null;
  if (!valueTextMaps.has(trace.meta)) valueTextMaps.set(trace.meta, new Map(trace.meta.value_table));
  return valueTextMaps.get(trace.meta);
}

function valueTextOf(trace, value) {
  const texts = valueTextsOf(trace);
  return texts && texts.has(value) ? texts.get(value) : "";
}

// The signal's unit as the report writes it (escaped), or "".
function unitOf(trace) {
  return trace && trace.meta && typeof trace.meta.unit === "string" ? trace.meta.unit : "";
}

// The value readout of a status signal's sample: "value unit (text)", or without the text.
function valueReadout(trace, value) {
  const description = valueTextOf(trace, value);
  const unit = unitOf(trace);
  const number = unit ? value + " " + unit : String(value);
  return description ? number + " (" + description + ")" : number;
}

function valueReadouts(trace, values) {
  return Array.from(values, (value) => valueReadout(trace, value));
}

function showsLanes() {
  return typeof chartLanes !== "undefined" && Boolean(graph) && chartLanes.isLanes(graph);
}

// The chart would show a tick's text for %{y}, so a status signal's readout comes from
// customdata, its unit in it; so does every readout in lanes, where y is the value's place in
// its band. A number readout is followed by the signal's unit.
function hoverTemplate(trace, lanes = showsLanes()) {
  const withTexts = Boolean(valueTextsOf(trace));
  const readout = withTexts || lanes ? "%{customdata}" : "%{y}";
  const unit = withTexts ? "" : unitOf(trace);
  return text("time") + "：%{x}<br>" + text("value") + "：" + readout + (unit ? " " + unit : "") + "<extra></extra>";
}

// The readouts follow every sample; a reduced trace shows those of its shown samples.
function attachValueTexts() {
  if (!graph || !Array.isArray(graph.data)) return;
  graph.data.forEach((trace, index) => {
    if (!valueTextsOf(trace)) return;
    const values = typeof chartReduction === "undefined" ? trace.y : chartReduction.fullValues(graph, index);
    const readouts = valueReadouts(trace, values || []);
    const reduced = typeof chartReduction !== "undefined" &&
      chartReduction.setPerSample(graph, index, "customdata", readouts);
    if (!reduced) Plotly.restyle(graph, { customdata: [readouts] }, [index]);
  });
}

// The traces as the export writes them: the copy's viewer rebuilds the hover texts.
function exportedTraces() {
  const traces = typeof chartReduction === "undefined" ? graph.data : chartReduction.exportData(graph);
  return traces.map((trace) => {
    const copy = Object.assign({}, trace, { hovertemplate: hoverTemplate(trace, false) });
    if (valueTextsOf(trace)) delete copy.customdata;
    return copy;
  });
}

// ---------------------------------------------------------------------------------------------
// Notes

const remarksStorageKey = "tolvane-can:remarks:" + document.title;
const remarksUpdatedAtKey = remarksStorageKey + ":updated-at";
const remarksHint = document.querySelector("[data-remarks-hint]");
const remarksList = document.querySelector("[data-remarks-list]");
const remarkInput = document.querySelector("[data-remark-input]");
const saveRemarkButton = document.querySelector("[data-save-remark]");
const exportRemarksButton = document.querySelector("[data-export-remarks]");
const remarksStatus = document.querySelector("[data-remarks-status]");
let editingRemarkIndex = null;

// Storage may be missing or refuse access (pages opened from local files); that reads as empty.
function readStorage(key) {
  try {
    const value = window.localStorage.getItem(key);
    return value === null ? "" : value;
  } catch (error) {
    return "";
  }
}

function parseRemarkEntries(source, fallbackTime) {
  if (!source) return [];
  let parsed;
  try {
    parsed = JSON.parse(source);
  } catch (error) {
    parsed = undefined;
  }
  if (Array.isArray(parsed)) {
    return parsed
      .filter((entry) => entry !== null && typeof entry === "object" &&
        typeof entry.content === "string" && typeof entry.savedAt === "string")
      .map((entry) => ({ content: entry.content, savedAt: entry.savedAt }));
  }
  // The single plain-text note of older versions.
  if (!source.trim()) return [];
  return [{ content: source, savedAt: fallbackTime || new Date().toISOString() }];
}

function loadRemarkEntries() {
  const embeddedTime = root.getAttribute("data-report-remarks-updated-at");
  const fallbackTime = embeddedTime ? embeddedTime : readStorage(remarksUpdatedAtKey);
  let source;
  if (root.hasAttribute("data-report-remarks")) {
    try {
      source = decodeURIComponent(root.getAttribute("data-report-remarks"));
    } catch (error) {
      source = "";
    }
  } else {
    source = readStorage(remarksStorageKey);
  }
  return parseRemarkEntries(source, fallbackTime);
}

let remarkEntries = loadRemarkEntries();

function formatRemarkTime(savedAt) {
  const date = new Date(savedAt);
  if (Number.isNaN(date.getTime())) return "";
  return text("remarks_time") + " " + date.toLocaleString(currentLocale(), { hourCycle: "h23" });
}

function makeRemarkButton(key, attribute, index, extraClass) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = extraClass ? "axis-button " + extraClass : "axis-button";
  button.textContent = text(key);
  button.setAttribute(attribute, String(index));
  return button;
}

function makeRemarkActions(buttons) {
  const actions = document.createElement("div");
  actions.className = "remark-actions";
  actions.append(...buttons);
  return actions;
}

function renderRemarks() {
  if (!remarksList) return;
  remarksList.replaceChildren();
  remarkEntries.forEach((entry, index) => {
    const card = document.createElement("article");
    card.className = "remark-card";
    const isEditing = index === editingRemarkIndex;
    if (isEditing) {
      const editor = document.createElement("textarea");
      editor.className = "remark-editor";
      editor.value = entry.content;
      editor.setAttribute("data-remark-editor", String(index));
      card.append(editor, makeRemarkActions([
        makeRemarkButton("remarks_save_edit", "data-save-remark-edit", index),
        makeRemarkButton("remarks_cancel_edit", "data-cancel-remark-edit", index),
      ]));
    } else {
      const content = document.createElement("p");
      content.className = "remark-content";
      content.textContent = entry.content;
      card.append(content);
    }
    const time = document.createElement("time");
    time.className = "remark-time";
    time.setAttribute("datetime", entry.savedAt);
    time.textContent = formatRemarkTime(entry.savedAt);
    card.append(time);
    if (!isCollaborationReport && !isEditing) {
      card.append(makeRemarkActions([
        makeRemarkButton("remarks_edit", "data-edit-remark", index),
        makeRemarkButton("remarks_delete", "data-delete-remark", index, "remark-delete"),
      ]));
    }
    remarksList.append(card);
  });
}

function setRemarksStatus(name) {
  if (!remarksStatus) return;
  remarksStatus.textContent = text("remarks_" + name);
  remarksStatus.setAttribute("data-state", name);
}

function saveRemarkEntries() {
  if (isCollaborationReport) return;
  try {
    window.localStorage.setItem(remarksStorageKey, JSON.stringify(remarkEntries));
  } catch (error) {
    // Without storage the notes last as long as the page stays open.
  }
}

function saveNewRemark() {
  const content = remarkInput ? remarkInput.value.trim() : "";
  if (!content) {
    setRemarksStatus("empty");
    return;
  }
  remarkEntries.push({ content, savedAt: new Date().toISOString() });
  saveRemarkEntries();
  remarkInput.value = "";
  setRemarksStatus("saved");
  renderRemarks();
}

function openRemarkEditor(index) {
  editingRemarkIndex = index;
  renderRemarks();
}

function closeRemarkEditor() {
  editingRemarkIndex = null;
  renderRemarks();
}

function saveEditedRemark(index) {
  const editor = remarksList.querySelector('[data-remark-editor="' + index + '"]');
  const content = editor ? editor.value.trim() : "";
  if (!content) {
    setRemarksStatus("empty");
    return;
  }
  remarkEntries[index] = { content, savedAt: new Date().toISOString() };
  editingRemarkIndex = null;
  saveRemarkEntries();
  setRemarksStatus("updated");
  renderRemarks();
}

function deleteRemark(index) {
  if (!window.confirm(text("remarks_delete_confirm"))) return;
  remarkEntries.splice(index, 1);
  editingRemarkIndex = null;
  saveRemarkEntries();
  setRemarksStatus("deleted");
  renderRemarks();
}

const remarkCardActions = [
  ["data-edit-remark", openRemarkEditor],
  ["data-save-remark-edit", saveEditedRemark],
  ["data-cancel-remark-edit", closeRemarkEditor],
  ["data-delete-remark", deleteRemark],
];

function handleRemarkListClick(event) {
  if (!(event.target instanceof Element)) return;
  for (const [attribute, action] of remarkCardActions) {
    const button = event.target.closest("button[" + attribute + "]");
    if (!button) continue;
    const index = Number(button.getAttribute(attribute));
    if (Number.isInteger(index) && index >= 0 && index < remarkEntries.length) action(index);
    return;
  }
}

function collaborationFileName(path = window.location.pathname) {
  let name = path.slice(path.lastIndexOf("/") + 1);
  try {
    name = decodeURIComponent(name);
  } catch (error) {
    // Keep the escaped name.
  }
  if (!name) name = "Tolvane_CAN_report.html";
  const htmlEnding = /\.html?$/i;
  return htmlEnding.test(name) ? name.replace(htmlEnding, "_collaboration.html") : name + "_collaboration.html";
}

// JSON for a script element: every "<" as an escape, so that it cannot close the element, and
// every character beyond ASCII too (a surrogate pair as two escapes), which reads back the same:
// the browser keeps a script of ASCII alone at one byte a character, and the copy's drawing
// script holds every sample.
function scriptSafeJson(value) {
  if (value === undefined || value === null) return "";
  return JSON.stringify(value).replace(/[<\u0080-\uffff]/g,
    (character) => "\\u" + character.charCodeAt(0).toString(16).padStart(4, "0"));
}

function downloadDocument(documentText, fileName) {
  const blob = new Blob([documentText], { type: "text/html;charset=utf-8" });
  const address = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = address;
  link.download = fileName;
  link.click();
  URL.revokeObjectURL(address);
}

function exportReportWithRemarks() {
  if ((remarkInput && remarkInput.value.trim()) || editingRemarkIndex !== null) {
    setRemarksStatus("export_pending");
    return;
  }
  const copy = root.cloneNode(true);
  const chartContainer = copy.querySelector(".chart");
  const dataText = graph ? scriptSafeJson(exportedTraces()) : "";
  // The copy is written in the overlay form and lays itself out again when it opens.
  const layoutText = graph ? scriptSafeJson(typeof chartLanes === "undefined" ? graph.layout : chartLanes.writtenLayout(graph)) : "";
  const libraryTemplate = document.querySelector("[data-plotly-library]");
  const libraryMarkup = libraryTemplate ? libraryTemplate.innerHTML : "";
  if (!chartContainer || !libraryMarkup || !dataText || !layoutText) {
    setRemarksStatus("export_failed");
    return;
  }

  chartContainer.innerHTML = libraryMarkup;
  // The copy's box is laid out again with its chart.
  chartContainer.classList.remove("is-lanes", "is-scrolling");
  chartContainer.style.removeProperty("max-height");
  const chart = document.createElement("div");
  chart.id = "can-scope-chart";
  chart.className = "plotly-graph-div";
  chart.setAttribute("style", "height:100%; width:100%;");
  const drawing = document.createElement("script");
  drawing.textContent = 'Plotly.newPlot("can-scope-chart", ' + dataText + ", " + layoutText +
    ', {"responsive": true, "scrollZoom": true, "displaylogo": false});';
  chartContainer.append(chart, drawing);

  copy.setAttribute("data-report-mode", "collaboration");
  copy.setAttribute("data-report-remarks", encodeURIComponent(JSON.stringify(remarkEntries)));
  copy.removeAttribute("data-report-remarks-updated-at");
  copy.querySelectorAll("[data-remarks-composer], [data-plotly-library]").forEach((element) => element.remove());

  downloadDocument("<!doctype html>\n" + copy.outerHTML, collaborationFileName());
}

// ---------------------------------------------------------------------------------------------
// Chart controls

const measurementColors = ["#58D6FF", "#FFB86B"];
let showPoints = false;
let measurementMode = false;
let selectedPoints = [];
let traceIndexes = [];
let baseShapes = [];
let normalHoverMode = "x unified";

function copyShapes(shapes) {
  return JSON.parse(JSON.stringify(shapes || []));
}

function axisNumber(name) {
  return name === "yaxis" ? 1 : Number(name.slice("yaxis".length));
}

function axisNames() {
  return Object.keys(graph.layout)
    .filter((key) => /^yaxis\d*$/.test(key))
    .sort((a, b) => axisNumber(a) - axisNumber(b));
}

function setScale(factor) {
  if (showsLanes()) {
    chartReduction.scaleLanes(graph, factor);
    return;
  }
  const updates = {};
  for (const name of axisNames()) {
    const axis = graph._fullLayout[name];
    if (!axis || !Array.isArray(axis.range)) continue;
    const low = Number(axis.range[0]);
    const high = Number(axis.range[1]);
    const centre = (low + high) / 2;
    const halfWidth = ((high - low) * factor) / 2;
    updates[name + ".range"] = [centre - halfWidth, centre + halfWidth];
    updates[name + ".autorange"] = false;
  }
  Plotly.relayout(graph, updates);
}

function setAutomaticRanges() {
  if (showsLanes()) {
    chartReduction.scaleLanes(graph, null);
    return;
  }
  const updates = {};
  for (const name of axisNames()) updates[name + ".autorange"] = true;
  Plotly.relayout(graph, updates);
}

function setSamplePoints(visible) {
  Plotly.restyle(graph, { mode: visible ? "lines+markers" : "lines", "marker.size": visible ? 5 : 0 }, traceIndexes);
}

function captionSamplePointsButton() {
  if (!samplePointsButton) return;
  samplePointsButton.textContent = text(showPoints ? "hide" : "show");
  samplePointsButton.classList.toggle("is-active", showPoints);
}

function captionMeasurementButton() {
  if (!measurementButton) return;
  measurementButton.textContent = text(measurementMode ? "cancel" : "start");
  measurementButton.classList.toggle("is-active", measurementMode);
}

function toggleSamplePoints() {
  showPoints = !showPoints;
  setSamplePoints(showPoints);
  captionSamplePointsButton();
}

function updateMeasurementMarkers() {
  const markers = selectedPoints.map((point, index) => ({
    type: "line",
    x0: point.x,
    x1: point.x,
    y0: 0,
    y1: 1,
    xref: "x",
    yref: "paper",
    line: { color: measurementColors[index], width: 2 },
  }));
  Plotly.relayout(graph, { shapes: copyShapes(baseShapes).concat(markers) });
}

function showMeasurement() {
  if (!measurementResult) return;
  measurementResult.classList.add("is-visible");
  const [first, second] = selectedPoints;
  let markup = formatPoint(first, text("first"));
  if (!second) {
    markup += "；" + text("choose_second");
  } else {
    markup += " ｜ " + formatPoint(second, text("second")) + " ｜ <strong>" + text("time_difference") + "：" +
      formatTimeDifference(first, second) + "</strong>";
    if (first.signalName === second.signalName) {
      markup += "，" + text("value_difference") + " <strong>" + withUnit(formatValue(second.y - first.y), first.unit) + "</strong>";
    }
  }
  measurementResult.innerHTML = markup;
}

function toggleMeasurement() {
  measurementMode = !measurementMode;
  selectedPoints = [];
  Plotly.relayout(graph, {
    shapes: copyShapes(baseShapes),
    hovermode: measurementMode ? "closest" : normalHoverMode,
  });
  setSamplePoints(measurementMode || showPoints);
  captionMeasurementButton();
  if (measurementResult) {
    measurementResult.classList.toggle("is-visible", measurementMode);
    measurementResult.textContent = measurementMode ? text("measurement_hint") : "";
  }
}

function handleChartClick(event) {
  if (!measurementMode || !event || !Array.isArray(event.points) || event.points.length === 0) return;
  const point = event.points[0];
  const signalName = (point.fullData && point.fullData.name) || (point.data && point.data.name) || text("signal");
  // In lanes the chart's y is the value's place in its band.
  const y = showsLanes() && Number.isInteger(point.curveNumber) && Number.isInteger(point.pointNumber) ?
    chartReduction.trueValue(graph, point.curveNumber, point.pointNumber) : point.y;
  const valueText = valueTextOf(point.data, y);
  const unit = unitOf(point.data) || unitOf(point.fullData);
  selectedPoints.push({ x: point.x, y, signalName, valueText, unit });
  updateMeasurementMarkers();
  showMeasurement();
  if (selectedPoints.length >= 2) {
    measurementMode = false;
    Plotly.relayout(graph, { hovermode: normalHoverMode });
    setSamplePoints(showPoints);
    captionMeasurementButton();
  }
}

// Hover labels and the x axis title in one update, and none when they already read so (a
// freshly opened report): each chart update redraws every trace.
function applyChartTexts() {
  const hovertemplate = graph.data.map((trace) => hoverTemplate(trace));
  const xTitle = text(hasAbsoluteTime ? "actual_time" : "relative_time");
  const changed = graph.data.some((trace, index) => trace.hovertemplate !== hovertemplate[index]);
  const traceUpdate = changed ? { hovertemplate } : {};
  const shownTitle = graph._fullLayout && graph._fullLayout.xaxis && graph._fullLayout.xaxis.title;
  const layoutUpdate = !shownTitle || shownTitle.text !== xTitle ? { "xaxis.title.text": xTitle } : {};
  if (Object.keys(traceUpdate).length || Object.keys(layoutUpdate).length) Plotly.update(graph, traceUpdate, layoutUpdate);
}

function applyLanguage() {
  root.setAttribute("lang", language);
  document.querySelectorAll("[data-i18n]").forEach((element) => {
    element.textContent = text(element.getAttribute("data-i18n"));
  });
  document.querySelectorAll("[data-language]").forEach((button) => {
    button.classList.toggle("is-active", button.getAttribute("data-language") === language);
  });
  captionSamplePointsButton();
  captionMeasurementButton();
  document.querySelectorAll("[data-i18n-placeholder]").forEach((element) => {
    element.setAttribute("placeholder", text(element.getAttribute("data-i18n-placeholder")));
  });
  if (remarksHint) remarksHint.textContent = text(isCollaborationReport ? "remarks_collaboration_hint" : "remarks_hint");
  if (remarksStatus && remarksStatus.hasAttribute("data-state")) setRemarksStatus(remarksStatus.getAttribute("data-state"));
  renderRemarks();
  if (typeof chartReduction !== "undefined" && graph) showUnpackProgress();
  if (graph && Array.isArray(graph.data)) applyChartTexts();
  if (measurementMode && selectedPoints.length > 0) showMeasurement();
}

// ---------------------------------------------------------------------------------------------
// The chart's layout: overlay or lanes

const layoutButtons = document.querySelectorAll("[data-chart-layout]");

function captionLayoutButtons() {
  const mode = typeof chartLanes === "undefined" || !graph ? null : chartLanes.mode(graph);
  layoutButtons.forEach((button) => {
    button.classList.toggle("is-active", button.getAttribute("data-chart-layout") === mode);
  });
}

function chooseLayout(mode) {
  if (typeof chartReduction !== "undefined" && graph) chartReduction.showLayout(graph, mode);
}

// The chart changes layout when the reader chooses and, until then, with the window's width:
// the buttons and the hover readouts follow.
let captionedLayout = null;
function followLayout() {
  const mode = typeof chartLanes === "undefined" ? null : chartLanes.mode(graph);
  if (mode === captionedLayout) return;
  captionedLayout = mode;
  captionLayoutButtons();
  applyChartTexts();
}

// ---------------------------------------------------------------------------------------------
// Packed samples and drawing without WebGL

const statusBadge = document.querySelector(".live[data-i18n]");

// While packed samples are unpacked the badge counts them; it reads "ready" once all are drawn.
function showUnpackProgress() {
  if (!statusBadge || statusBadge.getAttribute("data-i18n") !== "unpacking") return;
  const progress = chartReduction.unpackProgress(graph);
  const share = progress && progress.total > 0 ? Math.floor((100 * progress.done) / progress.total) : 0;
  statusBadge.textContent = text("unpacking") + " " + share + " %";
}

// The chart of a large report unpacks its samples in the background: the readouts follow
// them, and a browser that cannot unpack them says so where the chart would be.
function followPackedSamples() {
  const ready = typeof chartReduction === "undefined" ? null : chartReduction.samplesReady(graph);
  if (!ready) {
    attachValueTexts();
    markChartReady();
    return;
  }
  if (statusBadge) statusBadge.setAttribute("data-i18n", "unpacking");
  const timer = window.setInterval(showUnpackProgress, 150);
  ready.then((drawn) => {
    window.clearInterval(timer);
    if (drawn) {
      attachValueTexts();
      markChartReady();
    } else {
      if (statusBadge) statusBadge.hidden = true;
      showChartMessage("chart_unpack_failed");
    }
  });
}

function showChartMessage(key) {
  const message = document.createElement("div");
  message.className = "chart-message";
  message.setAttribute("role", "alert");
  message.setAttribute("data-i18n", key);
  message.setAttribute("style", "padding: 96px 24px; text-align: center; color: #FFB8B8; " +
    "font: 600 14px/1.6 \"Segoe UI\", \"Microsoft YaHei\", sans-serif");
  message.textContent = text(key);
  graph.style.display = "none";
  graph.before(message);
}

// The status badge says "ready" once every sample is drawn, and when the chart is drawn with
// SVG because the browser has no WebGL.
function markChartReady() {
  if (!statusBadge) return;
  const withoutWebGL = typeof chartReduction !== "undefined" && chartReduction.drawsWithoutWebGL(graph);
  statusBadge.setAttribute("data-i18n", withoutWebGL ? "ready_without_webgl" : "ready");
  statusBadge.textContent = text(statusBadge.getAttribute("data-i18n"));
}

// ---------------------------------------------------------------------------------------------
// Start-up

document.querySelectorAll("[data-axis-scale]").forEach((button) => {
  button.addEventListener("click", () => setScale(Number(button.getAttribute("data-axis-scale"))));
});
document.querySelectorAll("[data-axis-auto]").forEach((button) => {
  button.addEventListener("click", setAutomaticRanges);
});

const samplePointsButton = document.querySelector("[data-toggle-sample-points]");
if (samplePointsButton) samplePointsButton.addEventListener("click", toggleSamplePoints);
if (graph && Array.isArray(graph.data)) traceIndexes = graph.data.map((trace, index) => index);

const measurementButton = document.querySelector("[data-start-point-measurement]");
const measurementResult = document.querySelector("[data-measurement-result]");
if (graph && graph.layout) {
  baseShapes = copyShapes(graph.layout.shapes);
  normalHoverMode = graph.layout.hovermode || "x unified";
}

if (measurementButton) measurementButton.addEventListener("click", toggleMeasurement);
if (graph && typeof graph.on === "function") graph.on("plotly_click", handleChartClick);
document.querySelectorAll("[data-language]").forEach((button) => {
  button.addEventListener("click", () => {
    const code = button.getAttribute("data-language");
    if (!Object.prototype.hasOwnProperty.call(translations, code)) return;
    language = code;
    applyLanguage();
  });
});
if (!isCollaborationReport) {
  if (saveRemarkButton) saveRemarkButton.addEventListener("click", saveNewRemark);
  if (exportRemarksButton) exportRemarksButton.addEventListener("click", exportReportWithRemarks);
  if (remarksList) remarksList.addEventListener("click", handleRemarkListClick);
}

layoutButtons.forEach((button) => {
  button.addEventListener("click", () => chooseLayout(button.getAttribute("data-chart-layout")));
});
if (graph && typeof graph.on === "function") graph.on("plotly_update", followLayout);

if (graph) followPackedSamples();
applyLanguage();
if (graph) captionedLayout = typeof chartLanes === "undefined" ? null : chartLanes.mode(graph);
captionLayoutButtons();
if (typeof chartReduction !== "undefined" && graph) showUnpackProgress();
