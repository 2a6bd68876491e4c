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

  // Times of samples without a drawable value are NaN: they never fall into a column and are
  // always shown, so gaps in the line stay where they are.
  // A packed trace with dates gives its times as numbers and `text`, which makes the date-time
  // text that the chart is handed for each shown sample.
  function fullSeries(trace, text = null) {
    const x = trace.x;
    const y = trace.y;
    const count = Math.min(x.length, y.length);
    const times = new Float64Array(count);
    const always = [];
    let lowest = -1;
    let highest = -1;
    for (let i = 0; i < count; i += 1) {
      const value = y[i];
      times[i] = isSample(value) ? timeValue(x[i]) : NaN;
      if (!(times[i] === times[i])) {
        always.push(i);
        continue;
      }
      if (lowest < 0 || value < y[lowest]) lowest = i;
      if (highest < 0 || value > y[highest]) highest = i;
    }
    // The overall first, last, lowest and highest samples keep every autorange as with full data.
    always.push(0, count - 1);
    if (lowest >= 0) always.push(lowest, highest);
    return { x, y, times, count, always, perSample: {}, text };
  }

  // The shown slice of each per-sample attribute set beside x and y (the hover readouts);
  // plain arrays, since the shown indexes are a typed array.
  function shownPerSample(series, indexes) {
    const shown = {};
    for (const [name, values] of Object.entries(series.perSample)) shown[name] = Array.from(indexes, (i) => values[i]);
    return shown;
  }

  function timeSpan(traces) {
    let low = Infinity;
    let high = -Infinity;
    for (const trace of traces) {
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
    for (let i = 0; i < count; i += 1) {
      const time = times[i];
      const inside = time >= from && time <= to;
      // The neighbours just outside the range carry the line in from and out to the edges.
      if (inside !== previousInside && i > 0) marks[inside ? i - 1 : i] = 1;
      previousInside = inside;
      if (!inside) continue;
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

  function redrawFor(element, view) {
    const chart = charts.get(element);
    chart.view = view;
    const traceIndexes = [];
    const update = { x: [], y: [] };
    chart.series.forEach((series, index) => {
      if (!series) return;
      const shown = shownSamples(series, view);
      chart.shown[index] = shown.indexes;
      const perSample = shownPerSample(series, shown.indexes);
      for (const name of Object.keys(perSample)) update[name] = update[name] || [];
      for (const name of Object.keys(update)) {
        // Plotly leaves an attribute alone for a trace whose entry is undefined.
        update[name][traceIndexes.length] = name === "x" ? shown.x : name === "y" ? shown.y : perSample[name];
      }
      traceIndexes.push(index);
    });
    for (const values of Object.values(update)) values.length = traceIndexes.length;
    // Restyling x alone would let plotly guess the axis type again: keep type and range with it.
    const axis = element._fullLayout.xaxis;
    const layoutUpdate = { "xaxis.type": axis.type };
    if (axis.autorange) layoutUpdate["xaxis.autorange"] = true;
    else layoutUpdate["xaxis.range"] = axis.range.slice();
    return window.Plotly.update(element, update, layoutUpdate, traceIndexes);
  }

  function follow(element) {
    if (!charts.has(element)) return;
    const view = drawnView(element);
    if (view && !isSameView(view, charts.get(element).view)) redrawFor(element, view);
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
  function drawableTrace(trace, withoutWebGL) {
    if (!trace || typeof trace !== "object") return trace;
    const drawable = { ...trace };
    if (withoutWebGL && drawable.type === "scattergl") drawable.type = "scatter";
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

  // Unpacks every packed trace, then draws the chart with them; true once drawn, false when
  // the samples cannot be unpacked (the chart stays without them).
  function unpackSamples(element, chart, drawn) {
    const columns = [];
    chart.written.forEach((trace, index) => {
      if (!chartSamples.isPacked(trace)) return;
      const timesOf = trace.packed.times_of;
      if (timesOf === undefined) {
        columns[index] = chartSamples.unpack(trace.packed);
      } else if (columns[timesOf] instanceof Promise && timesOf < index) {
        columns[index] = columns[timesOf].then((times) => chartSamples.unpack(trace.packed, times.x));
      } else {
        columns[index] = Promise.reject(new Error("packed samples: times_of names no earlier packed trace"));
      }
    });
    const unpacking = chart.written.map((trace, index) => {
      if (!columns[index]) return null;
      return columns[index].then((unpacked) => {
        chart.series[index] = fullSeries(unpacked, trace.packed.origin === undefined ? null : chartSamples.dateText);
      });
    });
    return Promise.all([drawn, ...unpacking]).then(() => {
      if (charts.get(element) !== chart) return false;
      const view = expectedView(element, element.data, element.layout, chart.series) || drawnView(element);
      return Promise.resolve(view ? redrawFor(element, view) : null).then(() => {
        follow(element);
        return true;
      });
    }).catch(() => false);
  }

  function reducingNewPlot(newPlot) {
    return function newPlotReduced(target, data, layout, config) {
      const element = typeof target === "string" ? document.getElementById(target) : target;
      if (!element || !Array.isArray(data)) return newPlot.apply(this, arguments);
      const withoutWebGL = data.some((trace) => trace && trace.type === "scattergl") && !hasWebGL();
      const packed = data.some((trace) => chartSamples.isPacked(trace));
      if (!withoutWebGL && !packed && !data.some(isLarge)) {
        charts.delete(element);
        return newPlot.apply(this, arguments);
      }
      const drawable = data.map((trace) => drawableTrace(trace, withoutWebGL));
      const series = drawable.map((trace) => (isLarge(trace) ? fullSeries(trace) : null));
      const chart = { series, shown: [], view: null, written: data, withoutWebGL, ready: null };
      const drawLayout = drawableLayout(layout, data);
      const view = expectedView(element, drawable, drawLayout, series);
      const shownData = drawable.map((trace, index) => {
        if (!series[index] || !view) return trace;
        const shown = shownSamples(series[index], view);
        chart.shown[index] = shown.indexes;
        return { ...trace, x: shown.x, y: shown.y };
      });
      chart.view = view;
      charts.set(element, chart);
      const drawn = newPlot.call(this, element, shownData, drawLayout, config);
      if (!followed.has(element) && typeof element.on === "function") {
        followed.add(element);
        element.on("plotly_relayout", () => follow(element));
        element.on("plotly_restyle", () => follow(element));
      }
      if (packed) chart.ready = unpackSamples(element, chart, drawn);
      else Promise.resolve(drawn).then(() => follow(element), () => {});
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
      return element.data.map((trace, index) => {
        const written = chart.written[index] || {};
        const copy = { ...trace };
        if (written.type === undefined) delete copy.type;
        else copy.type = written.type;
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
    },
    // A promise of true once the packed traces are drawn, of false when they cannot be
    // unpacked; null for a chart without packed traces.
    samplesReady(element) {
      const chart = charts.get(element);
      return chart ? chart.ready : null;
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
