// Display-only reduction of large chart traces. The page keeps every sample; plotly is handed,
// per device-pixel column of the plot, only the first, lowest, highest and last sample of each
// large trace, which draws the same step line as all of them while WebGL gets a few thousand
// segments instead of millions.
//
// The report writer places this file in the page's head, before the chart fragment. It wraps
// Plotly.newPlot the moment the library defines the global, so the fragment's first draw is
// already reduced, and it redraws the reduced traces whenever the x range or the plot's size
// changes. The viewer reads the full series back through `chartReduction.fullData` and the
// traces a copy of the chart writes through `chartReduction.exportData` (export).
//
// Two more things happen in the same wrapper. Packed traces (chart_samples.js) are drawn
// without samples at once and unpacked in the background; `chartReduction.samplesReady`
// tells when they are drawn. Where the browser has no WebGL, every WebGL trace is drawn as an
// SVG trace instead (fed with the reduced samples, so it stays small).
// Plain browser script: no modules, no build step.

const chartReduction = (() => {
  // Traces of this many samples or fewer are always drawn whole.
  const LARGEST_WHOLE_TRACE = 10000;
  // A trace is reduced while its visible samples outnumber the plot's columns this many times.
  const SAMPLES_PER_COLUMN = 4;
  // A line is wider than one pixel: the columns just outside the plot reach into its edges, so
  // they are chosen from like the columns inside.
  const EDGE_COLUMNS = 2;

  // Per chart element: the full series of every reduced trace (null for traces drawn whole),
  // the indexes of the samples shown of each, and the view they were chosen for.
  const charts = new WeakMap();
  // Chart elements whose relayouts and restyles are already followed.
  const followed = new WeakSet();

  // ---------------------------------------------------------------------------------------------
  // Times as plotly places them on the x axis: seconds as they are; date-times without zone
  // ("YYYY-MM-DD HH:MM:SS.ffffff", "T" or space) as milliseconds of that date-time in UTC.

  const DATE_TIME = /^(-?\d{1,4})-(\d\d?)-(\d\d?)(?:[T ](\d\d?)(?::(\d\d?)(?::(\d\d?(?:\.\d*)?))?)?)?$/;

  function digits(text, start, end) {
    let value = 0;
    for (let i = start; i < end; i += 1) {
      const digit = text.charCodeAt(i) - 48;
      if (digit < 0 || digit > 9) return NaN;
      value = value * 10 + digit;
    }
    return value;
  }

  // Milliseconds since 1970 of a proleptic Gregorian date-time read as UTC, without a Date
  // object per sample (days from the civil date, counted in 400-year eras).
  function utcMilliseconds(year, month, day, hour, minute, second) {
    const y = month <= 2 ? year - 1 : year;
    const era = Math.floor(y / 400);
    const yearOfEra = y - era * 400;
    const dayOfYear = Math.floor((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5) + day - 1;
    const dayOfEra = yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
    const days = era * 146097 + dayOfEra - 719468;
    return ((days * 24 + hour) * 60 + minute) * 60000 + second * 1000;
  }

  // The seconds, with their fraction, are read as one number and scaled as plotly does, so
  // that every time lands on the very position plotly draws it at.
  function timeValue(value) {
    if (typeof value === "number") return value;
    if (typeof value !== "string") return NaN;
    // The report writes every date-time in one fixed layout; read that without a regex.
    if (value.length >= 19 && value.charCodeAt(4) === 45 && value.charCodeAt(7) === 45 &&
        value.charCodeAt(13) === 58 && value.charCodeAt(16) === 58) {
      const second = value.length === 19 || value.charCodeAt(19) === 46 ? Number(value.substring(17)) : NaN;
      return utcMilliseconds(digits(value, 0, 4), digits(value, 5, 7), digits(value, 8, 10),
        digits(value, 11, 13), digits(value, 14, 16), second);
    }
    const parts = DATE_TIME.exec(value.trim());
    if (!parts) return NaN;
    return utcMilliseconds(Number(parts[1]), Number(parts[2]), Number(parts[3]), Number(parts[4] || 0),
      Number(parts[5] || 0), Number(parts[6] || 0));
  }

  // ---------------------------------------------------------------------------------------------
  // The full series of one trace

  function isSample(value) {
    return typeof value === "number" && Number.isFinite(value);
  }

  // Unpacked times are numbers already, and the traces of one message share them: where every
  // value is a sample, the times are the column itself, not a copy per trace.
  function sampleTimes(x, y, count) {
    let shared = x instanceof Float64Array && x.length === count;
    for (let i = 0; shared && i < count; i += 1) shared = isSample(y[i]);
    if (shared) return x;
    const times = new Float64Array(count);
    for (let i = 0; i < count; i += 1) times[i] = isSample(y[i]) ? timeValue(x[i]) : NaN;
    return times;
  }

  // Times of samples without a drawable value are NaN: they never fall into a column and are
  // always shown, so gaps in the line stay where they are.
  // A packed trace with dates gives its times as numbers and `text`, which makes the date-time
  // text that the chart is handed for each shown sample.
  function fullSeries(trace, text = null) {
    const x = trace.x;
    const y = trace.y;
    const count = Math.min(x.length, y.length);
    const times = sampleTimes(x, y, count);
    const always = [];
    let lowest = -1;
    let highest = -1;
    const span = [Infinity, -Infinity];
    let earliest = -1;
    let latest = -1;
    for (let i = 0; i < count; i += 1) {
      const value = y[i];
      const time = times[i];
      if (!(time === time)) {
        always.push(i);
        continue;
      }
      if (time < span[0]) {
        span[0] = time;
        earliest = i;
      }
      if (time > span[1]) {
        span[1] = time;
        latest = i;
      }
      if (lowest < 0 || value < y[lowest]) lowest = i;
      if (highest < 0 || value > y[highest]) highest = i;
    }
    // The overall first, last, earliest, latest, lowest and highest samples keep every
    // autorange as with full data.
    always.push(0, count - 1);
    if (lowest >= 0) always.push(lowest, highest, earliest, latest);
    const bounds = lowest >= 0 ? [y[lowest], y[highest]] : null;
    return { x, y, times, count, always, span, bounds, perSample: {}, text };
  }

  // The shown slice of each per-sample attribute set beside x and y (the hover readouts);
  // plain arrays, since the shown indexes are a typed array.
  // In lanes the chart is handed mapped values, so the readouts take the true ones from
  // customdata where the viewer has set none of its own.
  function shownPerSample(series, indexes, lanes = false) {
    const shown = {};
    for (const [name, values] of Object.entries(series.perSample)) shown[name] = Array.from(indexes, (i) => values[i]);
    if (lanes && !shown.customdata) shown.customdata = Array.from(indexes, (i) => series.y[i]);
    return shown;
  }

  function timeSpan(traces) {
    let low = Infinity;
    let high = -Infinity;
    for (const trace of traces) {
      if (trace.span) {
        low = Math.min(low, trace.span[0]);
        high = Math.max(high, trace.span[1]);
        continue;
      }
      const count = Math.min(trace.x.length, trace.y.length);
      for (let i = 0; i < count; i += 1) {
        const time = trace.times ? trace.times[i] : timeValue(trace.x[i]);
        if (time < low) low = time;
        if (time > high) high = time;
      }
    }
    return low <= high ? [low, high] : null;
  }

  // ---------------------------------------------------------------------------------------------
  // Choosing the samples shown

  // view: the x range in axis units (`low`, `high`) and the plot area in CSS pixels from the
  // chart's left edge (`offset`, `length`); columns are the device pixels the area covers, and
  // the edge columns beside it.
  function shownSamples(series, view) {
    const { times, y, count } = series;
    const ratio = view.ratio;
    const start = view.offset * ratio;
    const firstColumn = Math.floor(start) - EDGE_COLUMNS;
    const columns = Math.floor((view.offset + view.length) * ratio) + EDGE_COLUMNS - firstColumn + 1;
    const scale = (view.length * ratio) / (view.high - view.low);
    const reach = (EDGE_COLUMNS + 1) / Math.abs(scale);
    const from = Math.min(view.low, view.high) - reach;
    const to = Math.max(view.low, view.high) + reach;

    const first = new Int32Array(columns).fill(-1);
    const last = new Int32Array(columns);
    const lowest = new Int32Array(columns);
    const highest = new Int32Array(columns);
    const marks = new Uint8Array(count);
    let visible = 0;
    let previousInside = false;
    // The samples in force at the range's ends: the latest before it and the earliest after it,
    // which a range inside a gap of the trace shows alone.
    let lastBefore = -1;
    let firstAfter = -1;
    for (let i = 0; i < count; i += 1) {
      const time = times[i];
      const inside = time >= from && time <= to;
      // The neighbours just outside the range carry the line in from and out to the edges.
      if (inside !== previousInside && i > 0) marks[inside ? i - 1 : i] = 1;
      previousInside = inside;
      if (!inside) {
        if (time < from && (lastBefore < 0 || time >= times[lastBefore])) lastBefore = i;
        else if (time > to && (firstAfter < 0 || time < times[firstAfter])) firstAfter = i;
        continue;
      }
      visible += 1;
      let column = Math.floor(start + (time - view.low) * scale) - firstColumn;
      if (column < 0) column = 0;
      else if (column >= columns) column = columns - 1;
      if (first[column] < 0) {
        first[column] = last[column] = lowest[column] = highest[column] = i;
        continue;
      }
      last[column] = i;
      const value = y[i];
      if (value < y[lowest[column]]) lowest[column] = i;
      else if (value > y[highest[column]]) highest[column] = i;
    }

    if (visible <= SAMPLES_PER_COLUMN * columns) {
      for (let i = 0; i < count; i += 1) if (times[i] >= from && times[i] <= to) marks[i] = 1;
    } else {
      for (let column = 0; column < columns; column += 1) {
        if (first[column] < 0) continue;
        marks[first[column]] = marks[last[column]] = marks[lowest[column]] = marks[highest[column]] = 1;
      }
    }
    for (const index of series.always) marks[index] = 1;
    if (lastBefore >= 0) marks[lastBefore] = 1;
    if (firstAfter >= 0) marks[firstAfter] = 1;

    let shown = 0;
    for (let i = 0; i < count; i += 1) shown += marks[i];
    const indexes = new Int32Array(shown);
    const x = new Array(shown);
    const values = new Array(shown);
    for (let i = 0, k = 0; i < count; i += 1) {
      if (!marks[i]) continue;
      indexes[k] = i;
      x[k] = series.text ? series.text(series.x[i]) : series.x[i];
      values[k] = y[i];
      k += 1;
    }
    return { indexes, x, y: values };
  }

  // ---------------------------------------------------------------------------------------------
  // Geometry of the plot

  // Plotly keeps a date range to a tenth of a millisecond: ends closer than a hundredth of a
  // pixel to those of the samples' choice need no new choice.
  function isSameView(view, chosen) {
    if (!chosen || view.offset !== chosen.offset || view.length !== chosen.length ||
        view.ratio !== chosen.ratio) return false;
    const slack = (0.01 * Math.abs(chosen.high - chosen.low)) / chosen.length;
    return Math.abs(view.low - chosen.low) <= slack && Math.abs(view.high - chosen.high) <= slack;
  }

  function drawnView(element) {
    const axis = element._fullLayout && element._fullLayout.xaxis;
    if (!axis || !(axis._length > 0) || !Array.isArray(axis.range)) return null;
    const low = axis.r2l(axis.range[0]);
    const high = axis.r2l(axis.range[1]);
    if (!Number.isFinite(low) || !Number.isFinite(high) || low === high) return null;
    return { low, high, offset: axis._offset, length: axis._length, ratio: window.devicePixelRatio || 1 };
  }

  // Before the first draw: the layout's own x range, or the span of all samples (a line's
  // autorange has no padding), over the element's width less the layout's margins. A plot that
  // comes out narrower is reduced again once drawn.
  function expectedView(element, data, layout, charted) {
    const xaxis = (layout && layout.xaxis) || {};
    let range = null;
    if (xaxis.autorange === false && Array.isArray(xaxis.range)) range = xaxis.range.map(timeValue);
    if (!range || !range.every(Number.isFinite) || range[0] === range[1]) {
      range = timeSpan(data.map((trace, index) => charted[index] || trace));
    }
    const margin = (layout && layout.margin) || {};
    const left = Number.isFinite(margin.l) ? margin.l : 80;
    const right = Number.isFinite(margin.r) ? margin.r : 80;
    const width = element.clientWidth || window.innerWidth;
    if (!range || range[0] === range[1] || width - left - right <= 0) return null;
    return { low: range[0], high: range[1], offset: left, length: width - left - right, ratio: window.devicePixelRatio || 1 };
  }

  // ---------------------------------------------------------------------------------------------
  // Drawing

  function isColumn(values) {
    return Array.isArray(values) || ArrayBuffer.isView(values);
  }

  function isLarge(trace) {
    return trace && isColumn(trace.x) && isColumn(trace.y) &&
      Math.min(trace.x.length, trace.y.length) > LARGEST_WHOLE_TRACE;
  }

  // Lanes draw with SVG: software WebGL draws each trace over the whole plot, which with a
  // hundred traces costs seconds a frame, while the reduced samples keep an SVG trace small.
  function drawnType(chart, index, lanes) {
    const written = chart.written[index] && chart.written[index].type;
    return written === "scattergl" && (lanes || chart.withoutWebGL) ? "scatter" : written;
  }

  // Hands the chart the samples shown in `view`. `layoutSwitch`: the whole layout entries of a
  // change between overlay and lanes, with which every trace also changes its y axis.
  // `rangeChange`: the change of the x range that leads to `view`, drawn with these samples in
  // one go (see reducingRelayout).
  function redrawFor(element, view, layoutSwitch = null, rangeChange = null) {
    const chart = charts.get(element);
    chart.view = view;
    const lanes = chartLanes.isLanes(element);
    const traceIndexes = [];
    const update = { x: [], y: [] };
    if (layoutSwitch) Object.assign(update, { yaxis: [], type: [] });
    chart.series.forEach((series, index) => {
      if (!series && !layoutSwitch) return;
      const entries = { yaxis: chartLanes.axisReference(element, index), type: drawnType(chart, index, lanes) };
      if (series && view) {
        const shown = shownSamples(series, view);
        chart.shown[index] = shown.indexes;
        Object.assign(entries, shownPerSample(series, shown.indexes, lanes));
        entries.x = shown.x;
        entries.y = lanes ? chartLanes.mapValues(element, index, shown.y) : shown.y;
      }
      for (const name of Object.keys(entries)) update[name] = update[name] || [];
      // Plotly leaves an attribute alone for a trace whose entry is undefined.
      for (const name of Object.keys(update)) update[name][traceIndexes.length] = entries[name];
      traceIndexes.push(index);
    });
    for (const values of Object.values(update)) values.length = traceIndexes.length;
    if (!layoutSwitch) {
      delete update.yaxis;
      delete update.type;
    }
    // Restyling x alone would let plotly guess the axis type again: keep type and range with it.
    const axis = element._fullLayout.xaxis;
    let layoutUpdate;
    if (layoutSwitch) {
      layoutUpdate = { ...layoutSwitch };
      layoutUpdate.xaxis = { ...(layoutUpdate.xaxis || {}), type: axis.type };
      if (axis.autorange) layoutUpdate.xaxis.autorange = true;
      else layoutUpdate.xaxis.range = axis.range.slice();
    } else if (rangeChange) {
      layoutUpdate = { "xaxis.type": axis.type, ...rangeChange };
    } else {
      layoutUpdate = { "xaxis.type": axis.type };
      if (axis.autorange) layoutUpdate["xaxis.autorange"] = true;
      else layoutUpdate["xaxis.range"] = axis.range.slice();
      // The lanes' ticks follow the bands' ranges.
      if (lanes) layoutUpdate.yaxis = chartLanes.layout(element, element.layout).yaxis;
    }
    return window.Plotly.update(element, update, layoutUpdate, traceIndexes);
  }

  // ---------------------------------------------------------------------------------------------
  // Changes of the x range drawn once

  const RANGE_KEY = /^[xy]axis\d*\.(range(\[[01]\])?|autorange)$/;

  // Earliest and latest time of every trace, as an autorange of lines without markers spans
  // them; null where a trace could widen it otherwise.
  function dataSpan(element, chart) {
    let span = [Infinity, -Infinity];
    element.data.forEach((trace, index) => {
      if (!span || !trace) return;
      if (trace.visible !== undefined && trace.visible !== true) span = null;
      else if (typeof trace.mode === "string" && trace.mode.includes("markers")) span = null;
      else {
        const series = chart.series[index];
        const [low, high] = series ? series.span : timeSpan([trace]) || [Infinity, -Infinity];
        span = [Math.min(span[0], low), Math.max(span[1], high)];
      }
    });
    return span && span[0] < span[1] ? span : null;
  }

  // The view that `changes` (of a relayout) lead to, when they change the x range and nothing
  // else of the plot's place or size; null otherwise.
  function viewAfter(element, chart, changes) {
    const keys = Object.keys(changes);
    if (!keys.some((key) => key.startsWith("xaxis.")) || !keys.every((key) => RANGE_KEY.test(key))) return null;
    const view = drawnView(element);
    if (!view) return null;
    const axis = element._fullLayout.xaxis;
    let { low, high } = view;
    if (Array.isArray(changes["xaxis.range"])) [low, high] = changes["xaxis.range"].map((end) => axis.r2l(end));
    if (changes["xaxis.range[0]"] !== undefined) low = axis.r2l(changes["xaxis.range[0]"]);
    if (changes["xaxis.range[1]"] !== undefined) high = axis.r2l(changes["xaxis.range[1]"]);
    if (changes["xaxis.autorange"] === true) {
      const span = dataSpan(element, chart);
      if (!span || axis._input.rangeslider) return null;
      [low, high] = axis.autorange === "reversed" ? [span[1], span[0]] : span;
    }
    if (!Number.isFinite(low) || !Number.isFinite(high) || low === high) return null;
    return { ...view, low, high };
  }

  // Relayout (as `Plotly.relayout`, and as the chart's own zooms, range buttons and double
  // click call it) that hands a reduced chart the samples for a new x range together with the
  // range: otherwise the library first draws the new range with the samples of the old one,
  // which with a hundred traces costs as much as the draw with the right ones. Should the
  // drawn range differ from the expected one, the drawn one is followed as before.
  function reducingRelayout(relayout, byReader) {
    return function relayoutReduced(target, changes, value) {
      const element = typeof target === "string" ? document.getElementById(target) : target;
      const chart = element && charts.get(element);
      const updates = typeof changes === "string" ? { [changes]: value } : changes;
      const view = chart && chart.series.some(Boolean) && updates && typeof updates === "object" &&
        typeof element.emit === "function" ? viewAfter(element, chart, updates) : null;
      const edit = (draw) => {
        if (!byReader || !element || !element._fullLayout) return draw();
        // As the library marks the changes that the reader makes.
        element._fullLayout._guiEditing = true;
        const drawn = draw();
        element._fullLayout._guiEditing = false;
        return drawn;
      };
      if (!view || isSameView(view, chart.view)) return edit(() => relayout.apply(this, arguments));
      return edit(() => redrawFor(element, view, null, { ...updates })).then(() => {
        element.emit("plotly_relayout", { ...updates });
        return element;
      });
    };
  }

  function follow(element) {
    if (!charts.has(element)) return;
    const view = drawnView(element);
    if (view && !isSameView(view, charts.get(element).view)) redrawFor(element, view);
  }

  function followChanges(element) {
    if (followed.has(element) || typeof element.on !== "function") return;
    followed.add(element);
    element.on("plotly_relayout", () => follow(element));
    element.on("plotly_restyle", () => follow(element));
  }

  // Gives every trace drawn whole a full series of its own, as the lanes need them all (the
  // traces of a chart without large ones have none yet, nor a record).
  function seriesForAll(element) {
    let chart = charts.get(element);
    if (!chart) {
      chart = { series: element.data.map(() => null), shown: [], view: null,
        written: element.data.map((trace) => ({ ...trace })), withoutWebGL: false, ready: null };
      charts.set(element, chart);
      followChanges(element);
    }
    chart.series.forEach((series, index) => {
      const trace = element.data[index];
      if (series || chartSamples.isPacked(chart.written[index]) || !trace) return;
      chart.series[index] = fullSeries(trace);
      if (isColumn(trace.customdata) && trace.customdata.length === chart.series[index].count) {
        chart.series[index].perSample.customdata = trace.customdata;
      }
      chartLanes.setValues(element, index, chart.series[index].y, chart.series[index].bounds);
    });
    return chart;
  }

  // Shows the chart as overlay or lanes; `chosen`: the reader asked for it.
  function showLayout(element, mode, chosen) {
    const shown = chartLanes.mode(element);
    if (!chartLanes.setMode(element, mode, chosen) || shown === mode) return Promise.resolve();
    const chart = seriesForAll(element);
    const layout = chartLanes.layout(element, element.layout);
    const layoutSwitch = {};
    for (const key of new Set([...Object.keys(layout), ...Object.keys(element.layout)])) {
      if (/^(yaxis\d*|xaxis|annotations|showlegend|height|margin)$/.test(key)) {
        layoutSwitch[key] = layout[key] === undefined ? null : layout[key];
      }
    }
    const view = drawnView(element) || chart.view;
    return Promise.resolve(redrawFor(element, view, layoutSwitch)).then(() => {
      chartLanes.placeBox(element);
      follow(element);
    });
  }

  // ---------------------------------------------------------------------------------------------
  // Drawing without WebGL, and packed traces

  let webGLAvailable = null;

  // Plotly's WebGL traces need these two extensions; a probe context is given up at once.
  function hasWebGL() {
    if (webGLAvailable === null) {
      try {
        const gl = document.createElement("canvas").getContext("webgl");
        webGLAvailable = Boolean(gl && gl.getExtension("ANGLE_instanced_arrays") && gl.getExtension("OES_element_index_uint"));
        const context = gl && gl.getExtension("WEBGL_lose_context");
        if (context) context.loseContext();
      } catch (error) {
        webGLAvailable = false;
      }
    }
    return webGLAvailable;
  }

  // The trace as plotly is given it: SVG instead of WebGL where needed, a packed trace without
  // samples until they are unpacked.
  function drawableTrace(trace, withSVG) {
    if (!trace || typeof trace !== "object") return trace;
    const drawable = { ...trace };
    if (withSVG && drawable.type === "scattergl") drawable.type = "scatter";
    if (chartSamples.isPacked(trace)) {
      // One gap rather than no sample: the chart draws the free y axis of an empty trace badly.
      delete drawable.packed;
      drawable.x = [null];
      drawable.y = [null];
    }
    return drawable;
  }

  // Traces without samples give the chart nothing to tell a date axis by.
  function drawableLayout(layout, data) {
    const dated = data.some((trace) => chartSamples.isPacked(trace) && trace.packed.origin !== undefined);
    const xaxis = (layout && layout.xaxis) || {};
    if (!dated || xaxis.type) return layout;
    return { ...layout, xaxis: { ...xaxis, type: "date" } };
  }

  // ---------------------------------------------------------------------------------------------
  // The packed blocks, once unpacked, are kept as their deflated bytes for a copy

  // The script element that drew the chart, when it is the page's own drawing call
  // ("Plotly.newPlot(id, data, layout, config)"): once its blocks are unpacked, nothing needs its
  // text any more, which is about as large as the page.
  function drawingScript(element) {
    const script = document.currentScript;
    const text = script && script.firstChild && script.firstChild.nodeType === Node.TEXT_NODE ?
      script.firstChild.substringData(0, 200).trimStart() : "";
    return text.startsWith("Plotly.newPlot(" + JSON.stringify(element.id) + ",") ? script : null;
  }

  // The written trace with its blocks (and table) in base64 again.
  function withBlocks(chart, index) {
    const written = chart.written[index];
    const deflated = chart.deflated && chart.deflated[index];
    if (!chartSamples.isPacked(written) || !deflated) return written;
    const packed = { ...written.packed, blocks: deflated.blocks.map(chartSamples.base64Of) };
    if (deflated.table) packed.table = chartSamples.base64Of(deflated.table);
    return { ...written, packed };
  }

  // The written trace without its base64 text, once its deflated bytes are kept.
  function withoutBlocks(trace) {
    const packed = { ...trace.packed, blocks: null };
    if ("table" in packed) packed.table = null;
    return { ...trace, packed };
  }

  // Unpacks every packed trace, then draws the chart with them; true once drawn, false when
  // the samples cannot be unpacked (the chart stays without them).
  function unpackSamples(element, chart, drawn) {
    const columns = [];
    // Blocks to inflate, and one step more for the draw with them.
    const progress = { done: 0, total: 1 };
    chart.progress = progress;
    const inflated = () => {
      progress.done += 1;
    };
    chart.written.forEach((trace, index) => {
      if (!chartSamples.isPacked(trace)) return;
      if (Array.isArray(trace.packed.blocks)) progress.total += trace.packed.blocks.length;
      const timesOf = trace.packed.times_of;
      if (timesOf === undefined) {
        columns[index] = chartSamples.unpack(trace.packed, null, inflated);
      } else if (columns[timesOf] instanceof Promise && timesOf < index) {
        columns[index] = columns[timesOf].then((times) => chartSamples.unpack(trace.packed, times.x, inflated));
      } else {
        columns[index] = Promise.reject(new Error("packed samples: times_of names no earlier packed trace"));
      }
    });
    const unpacking = chart.written.map((trace, index) => {
      if (!columns[index]) return null;
      return columns[index].then((unpacked) => {
        chart.series[index] = fullSeries(unpacked, trace.packed.origin === undefined ? null : chartSamples.dateText);
        chartLanes.setValues(element, index, chart.series[index].y, chart.series[index].bounds);
        // The page's own drawing call is let go: its blocks are kept as bytes for a copy.
        if (chart.script) {
          chart.deflated[index] = unpacked.deflated;
          chart.written[index] = withoutBlocks(trace);
        }
      });
    });
    // Each block is kept as bytes now, or the written trace keeps it where unpacking failed.
    Promise.allSettled(unpacking).then(() => {
      if (chart.script) chart.script.textContent = "";
    });
    return Promise.all([drawn, ...unpacking]).then(() => {
      if (charts.get(element) !== chart) return false;
      const view = expectedView(element, element.data, element.layout, chart.series) || drawnView(element);
      return Promise.resolve(view ? redrawFor(element, view) : null).then(() => {
        follow(element);
        progress.done = progress.total;
        return true;
      });
    }).catch(() => false);
  }

  // Made apart from the drawing, whose scope holds every written sample: the window keeps
  // this function for as long as the page is open.
  function switcher(element) {
    return (mode) => showLayout(element, mode, false);
  }

  function reducingNewPlot(newPlot) {
    return function newPlotReduced(target, data, layout, config) {
      const element = typeof target === "string" ? document.getElementById(target) : target;
      if (!element || !Array.isArray(data)) return newPlot.apply(this, arguments);
      const lanes = chartLanes.register(element, layout, data, switcher(element)) === "lanes";
      const withoutWebGL = data.some((trace) => trace && trace.type === "scattergl") && !hasWebGL();
      const packed = data.some((trace) => chartSamples.isPacked(trace));
      if (!withoutWebGL && !packed && !lanes && !data.some(isLarge)) {
        charts.delete(element);
        return newPlot.apply(this, arguments);
      }
      const drawable = data.map((trace) => drawableTrace(trace, withoutWebGL || lanes));
      // The lanes need the true values of every trace.
      const series = drawable.map((trace, index) =>
        (isLarge(trace) || (lanes && !chartSamples.isPacked(data[index])) ? fullSeries(trace) : null));
      series.forEach((entry, index) => entry && chartLanes.setValues(element, index, entry.y, entry.bounds));
      const chart = { series, shown: [], view: null, written: data.slice(), withoutWebGL, ready: null,
        script: drawingScript(element), deflated: [] };
      charts.set(element, chart);
      const writtenLayout = drawableLayout(layout, data);
      const drawLayout = lanes ? chartLanes.layout(element, writtenLayout) : writtenLayout;
      const view = expectedView(element, drawable, drawLayout, series);
      const shownData = drawable.map((trace, index) => {
        const lane = lanes ? { yaxis: "y" } : {};
        if (!series[index]) return { ...trace, ...lane };
        const shown = view ? shownSamples(series[index], view) : { indexes: null, x: trace.x, y: trace.y };
        if (shown.indexes) chart.shown[index] = shown.indexes;
        if (!lanes) return { ...trace, x: shown.x, y: shown.y };
        const customdata = shown.indexes ? Array.from(shown.indexes, (i) => series[index].y[i]) : series[index].y;
        return { ...trace, ...lane, x: shown.x, y: chartLanes.mapValues(element, index, shown.y), customdata };
      });
      chart.view = view;
      const drawn = newPlot.call(this, element, shownData, drawLayout, config);
      followChanges(element);
      if (packed) chart.ready = unpackSamples(element, chart, drawn);
      else Promise.resolve(drawn).then(() => follow(element), () => {});
      Promise.resolve(drawn).then(() => chartLanes.placeBox(element), () => {});
      return drawn;
    };
  }

  // The library assigns the global as its last step; the fragment's draw comes after.
  let library;
  Object.defineProperty(window, "Plotly", {
    configurable: true,
    enumerable: true,
    get: () => library,
    set(value) {
      if (value && typeof value.newPlot === "function" && !value.newPlot.isReducing) {
        value.newPlot = reducingNewPlot(value.newPlot);
        value.newPlot.isReducing = true;
        if (typeof value.relayout === "function" && typeof value.register === "function") {
          const relayout = value.relayout;
          value.relayout = reducingRelayout(relayout, false);
          // The library's own zooms and buttons call these by name.
          value.register([{ moduleType: "apiMethod", name: "relayout", fn: value.relayout },
            { moduleType: "apiMethod", name: "_guiRelayout", fn: reducingRelayout(relayout, true) }]);
        }
      }
      library = value;
    },
  });

  return {
    // The chart's traces with every sample (packed ones once unpacked), x as the plain form
    // writes it.
    fullData(element) {
      const chart = charts.get(element);
      if (!chart) return element.data;
      return element.data.map((trace, index) => {
        const series = chart.series[index];
        if (!series) return trace;
        return { ...trace, x: series.text ? Array.from(series.x, series.text) : series.x, y: series.y };
      });
    },
    // The values of every sample of one trace.
    fullValues(element, trace) {
      const chart = charts.get(element);
      const series = chart && chart.series[trace];
      return series ? series.y : element.data[trace].y;
    },
    // The traces as a copy of the chart writes them: every sample, packed traces in their
    // packed form, and the trace type that the page was written with.
    exportData(element) {
      const chart = charts.get(element);
      if (!chart) return element.data;
      const traces = element.data.map((trace, index) => {
        const written = withBlocks(chart, index) || {};
        const copy = { ...trace };
        if (written.type === undefined) delete copy.type;
        else copy.type = written.type;
        // The copy is written in the overlay form, its y axes as written.
        if (written.yaxis === undefined) delete copy.yaxis;
        else copy.yaxis = written.yaxis;
        if (chartLanes.isLanes(element) || written.customdata === undefined) delete copy.customdata;
        if (chartSamples.isPacked(written)) {
          delete copy.x;
          delete copy.y;
          copy.packed = written.packed;
        } else if (chart.series[index]) {
          copy.x = chart.series[index].x;
          copy.y = chart.series[index].y;
        }
        return copy;
      });
      return traces;
    },
    // A promise of true once the packed traces are drawn, of false when they cannot be
    // unpacked; null for a chart without packed traces.
    samplesReady(element) {
      const chart = charts.get(element);
      return chart ? chart.ready : null;
    },
    // Shows the chart as "overlay" or "lanes"; a promise of the redraw.
    showLayout(element, mode) {
      return showLayout(element, mode, true);
    },
    // Scales the value range of every band by `factor` about its centre, or back to the
    // band's values (null); lanes only.
    scaleLanes(element, factor) {
      const chart = charts.get(element);
      if (!chart || !chartLanes.isLanes(element)) return Promise.resolve();
      chartLanes.scale(element, factor);
      return redrawFor(element, drawnView(element) || chart.view);
    },
    // The true value of the sample shown as `point` of trace `trace`.
    trueValue(element, trace, point) {
      const chart = charts.get(element);
      const series = chart && chart.series[trace];
      const shown = chart && chart.shown[trace];
      if (series && shown) return series.y[shown[point]];
      return series ? series.y[point] : element.data[trace].y[point];
    },
    // { done, total } steps of unpacking the packed traces and drawing them; null for a
    // chart without packed traces.
    unpackProgress(element) {
      const chart = charts.get(element);
      return chart && chart.progress ? { ...chart.progress } : null;
    },
    // True when the chart is drawn with SVG traces because the browser has no WebGL.
    drawsWithoutWebGL(element) {
      const chart = charts.get(element);
      return Boolean(chart && chart.withoutWebGL);
    },
    // Sets a per-sample attribute (such as customdata) of a reduced trace from one value per
    // sample of its full series, shown with its samples from now on. False for a trace drawn
    // whole, whose attribute the caller sets as usual.
    setPerSample(element, trace, name, values) {
      const chart = charts.get(element);
      const series = chart && chart.series[trace];
      if (!series) return false;
      series.perSample[name] = values;
      window.Plotly.restyle(element, { [name]: [Array.from(chart.shown[trace], (i) => values[i])] }, [trace]);
      return true;
    },
    // Index in the full series of the sample shown as `point` of trace `trace`.
    sampleIndex(element, trace, point) {
      const chart = charts.get(element);
      const shown = chart && chart.shown[trace];
      return shown ? shown[point] : point;
    },
  };
})();
