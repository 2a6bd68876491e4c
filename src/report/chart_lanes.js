// The two layouts of the report chart. "overlay" is the chart as the report writes it: every
// trace over the whole plot, each on a y axis of its own beside the plot. Each of those axes
// takes a margin of its own, so with many signals the plot itself would shrink to nothing;
// "lanes" then takes over: every signal in a horizontal band of its own, stacked top to bottom
// on the one time axis, each band with its own value range, ticks (in the signal's unit),
// colour and label.
//
// The lanes share one y axis, on which band i (0 at the top) spans [n - 1 - i, n - i]: each
// trace is handed to the chart with its values mapped into its band, and the band's tick texts
// are written here. The chart library lays out one axis instead of one per signal, which is
// what makes a report of hundreds of signals open and zoom about as fast as one of a few. The
// true values stay with the chart reduction, which maps what it hands the chart
// (`chartLanes.mapValues`) and reads the true values back for the readouts.
//
// The report writer places this file in the page's head, before the chart reduction, whose
// wrapper of Plotly.newPlot registers the chart here before its first draw: a report whose
// overlay would leave the plot less than half of the chart's width opens in lanes.
// Plain browser script: no modules, no build step.

const chartLanes = (() => {
  // The smallest band that keeps its ticks readable, in CSS pixels; more bands than fit the
  // written height at this size make the chart taller and its box scroll.
  const LANE_HEIGHT = 56;
  // Share of a band left empty above and below its value range.
  const LANE_PADDING = 0.12;
  const TIME_STRIP_HEIGHT = 46;
  const LANE_MARGIN = { r: 28, t: 36, b: 60 };
  // Widest left margin the tick texts may take, and the width of one tick character.
  const WIDEST_TICK_MARGIN = 260;
  const TICK_CHARACTER = 6.2;
  const GRID_COLOR = "rgba(147, 180, 220, 0.14)";

  // Per chart element: the layout as written, each trace's written y axis and its band's value
  // range, the layout shown and whether the reader chose it.
  const charts = new WeakMap();
  // Chart elements whose time strip follows their zoom.
  const following = new WeakSet();

  function isYAxisName(key) {
    return /^yaxis\d*$/.test(key);
  }

  function axisNameOf(reference) {
    return "yaxis" + String(reference || "y").slice(1);
  }

  function chartWidth(element) {
    return element.clientWidth || window.innerWidth;
  }

  // The written layout's plot keeps at least half of the chart's width.
  function overlayFits(layout, width) {
    const margin = layout.margin || {};
    return width - (Number(margin.l) || 0) - (Number(margin.r) || 0) >= width / 2;
  }

  function plainText(label) {
    const reader = document.createElement("textarea");
    reader.innerHTML = String(label);
    return reader.value;
  }

  // ---------------------------------------------------------------------------------------------
  // Value ranges and ticks of the bands

  // `bounds`: the lowest and highest value, where the caller knows them already.
  function extentOf(values, bounds = null) {
    let [low, high] = bounds || [Infinity, -Infinity];
    for (let i = 0; !bounds && i < values.length; i += 1) {
      const value = values[i];
      if (typeof value !== "number" || !Number.isFinite(value)) continue;
      if (value < low) low = value;
      if (value > high) high = value;
    }
    if (!(low <= high)) return [0, 1];
    if (low === high) {
      const half = low === 0 ? 1 : Math.abs(low) / 10;
      return [low - half, high + half];
    }
    return [low, high];
  }

  // The shortest text of at most 12 significant digits: a tick step of 0.1 gives 0.3, not
  // 0.30000000000000004.
  function tickNumber(value) {
    if (Math.abs(value) < 1e-12) return "0";
    return String(Number(value.toPrecision(12)));
  }

  function niceSteps(low, high, wanted) {
    const raw = (high - low) / Math.max(1, wanted);
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 2.5, 5, 10].map((factor) => factor * power).find((candidate) => candidate >= raw) || 10 * power;
    const ticks = [];
    for (let tick = Math.ceil(low / step) * step; tick <= high + step * 1e-9 && ticks.length < 50; tick += step) {
      ticks.push(tick);
    }
    return ticks;
  }

  function colored(text, color) {
    return color ? '<span style="color:' + color + '">' + text + "</span>" : text;
  }

  function bandOf(chart, index) {
    return chart.axes.length - 1 - index;
  }

  function mapOne(chart, index, value) {
    const [low, high] = chart.ranges[index] || [0, 1];
    const base = bandOf(chart, index);
    const share = (value - low) / (high - low);
    const position = base + LANE_PADDING + share * (1 - 2 * LANE_PADDING);
    return position < base ? base : position > base + 1 ? base + 1 : position;
  }

  // The lanes' y axis: each band's ticks in its colour, a grid line at every band's edge.
  function lanesAxis(chart, laneHeight) {
    const count = chart.axes.length;
    const tickvals = [];
    const ticktext = [];
    for (let edge = 1; edge < count; edge += 1) {
      tickvals.push(edge);
      ticktext.push("");
    }
    chart.axes.forEach((name, index) => {
      const written = chart.written[name] || {};
      const color = written.tickfont && written.tickfont.color;
      const [low, high] = chart.ranges[index] || [0, 1];
      let values;
      let texts;
      if (written.tickmode === "array" && Array.isArray(written.tickvals)) {
        values = [];
        texts = [];
        written.tickvals.forEach((value, k) => {
          if (value >= low && value <= high) {
            values.push(value);
            texts.push(written.ticktext[k]);
          }
        });
      } else {
        const unit = chart.units[index];
        values = niceSteps(low, high, Math.max(2, Math.floor(laneHeight / 24)));
        texts = values.map((value) => (unit ? tickNumber(value) + " " + unit : tickNumber(value)));
      }
      values.forEach((value, k) => {
        tickvals.push(mapOne(chart, index, value));
        ticktext.push(colored(texts[k], color));
      });
    });
    return {
      range: [0, count], fixedrange: true, tickmode: "array", tickvals, ticktext, showgrid: true,
      gridcolor: GRID_COLOR, zeroline: false, automargin: false, showline: false, title: { text: "" },
      tickfont: { size: 10 },
      // The ticks sit in the margin, inside the chart. Checking each label for overflow
      // measures every label again for each one: seconds with hundreds of band ticks.
      ticklabeloverflow: "allow",
    };
  }

  // Room for the longest tick text: the texts of the axes that write their own (value tables),
  // numbers of up to 8 characters followed by their unit.
  function leftMargin(chart) {
    let longest = 8;
    chart.axes.forEach((name, index) => {
      const ticks = (chart.written[name] || {}).ticktext;
      if (Array.isArray(ticks)) for (const tick of ticks) longest = Math.max(longest, plainText(tick).length);
      else if (chart.units[index]) longest = Math.max(longest, 9 + plainText(chart.units[index]).length);
    });
    return Math.min(WIDEST_TICK_MARGIN, Math.round(20 + longest * TICK_CHARACTER));
  }

  function laneHeightOf(chart) {
    const height = Number(chart.written.height) || 720;
    return Math.max(LANE_HEIGHT, (height - LANE_MARGIN.t - LANE_MARGIN.b) / Math.max(1, chart.axes.length));
  }

  // Band labels.
  function laneLabels(chart) {
    const annotations = Array.isArray(chart.written.annotations) ? chart.written.annotations.slice() : [];
    chart.axes.forEach((name, index) => {
      const title = (chart.written[name] || {}).title || {};
      annotations.push({
        text: title.text || "", xref: "paper", yref: "y", x: 0, y: bandOf(chart, index) + 1, xanchor: "left",
        yanchor: "top", showarrow: false, align: "left", bgcolor: "rgba(10, 17, 30, 0.72)",
        font: { color: (title.font && title.font.color) || "#D8E6F5", size: 11 }, captureevents: false,
      });
    });
    return annotations;
  }

  // The whole layout for `mode`: the written one for the overlay, the lanes' otherwise; the
  // time axis, hover mode and shapes as shown now (`current`).
  function layoutFor(chart, mode, current) {
    const layout = {};
    for (const [key, value] of Object.entries(chart.written)) {
      if (mode === "overlay" || !isYAxisName(key)) layout[key] = value;
    }
    for (const key of ["xaxis", "hovermode", "shapes", "dragmode"]) {
      if (current && current[key] !== undefined) layout[key] = current[key];
    }
    layout.xaxis = { ...(layout.xaxis || {}) };
    const writtenX = chart.written.xaxis || {};
    if (mode === "overlay") {
      for (const key of ["anchor", "rangeselector"]) {
        if (writtenX[key] !== undefined) layout.xaxis[key] = writtenX[key];
        else delete layout.xaxis[key];
      }
      return layout;
    }
    const laneHeight = laneHeightOf(chart);
    const plotHeight = laneHeight * chart.axes.length;
    layout.yaxis = lanesAxis(chart, laneHeight);
    layout.annotations = laneLabels(chart);
    layout.showlegend = false;
    layout.height = Math.max(Number(chart.written.height) || 720, Math.ceil(plotHeight + LANE_MARGIN.t + LANE_MARGIN.b));
    layout.margin = { ...(chart.written.margin || {}), l: leftMargin(chart), ...LANE_MARGIN };
    layout.xaxis.anchor = "y";
    // The range buttons stand just above the top band, as high as the chart may be: their
    // place is a share of the plot's height.
    if (writtenX.rangeselector) layout.xaxis.rangeselector = { ...writtenX.rangeselector, y: 1 + 6 / plotHeight, yanchor: "bottom" };
    return layout;
  }

  // ---------------------------------------------------------------------------------------------
  // The box of a tall chart, and its time axis that stays in sight

  function stripLayout(element) {
    const full = element._fullLayout;
    const shown = element.layout;
    const xaxis = { ...(shown.xaxis || {}) };
    delete xaxis.rangeselector;
    delete xaxis.anchor;
    xaxis.title = { text: "" };
    xaxis.fixedrange = true;
    xaxis.showspikes = false;
    xaxis.type = full.xaxis.type;
    xaxis.range = full.xaxis.range.slice();
    xaxis.autorange = false;
    return {
      height: TIME_STRIP_HEIGHT, margin: { l: shown.margin.l, r: shown.margin.r, t: 2, b: 26 },
      paper_bgcolor: shown.paper_bgcolor, plot_bgcolor: shown.paper_bgcolor, font: shown.font,
      showlegend: false, xaxis, yaxis: { visible: false, fixedrange: true },
    };
  }

  function syncStrip(element, chart) {
    if (!chart.strip || !element._fullLayout || !element._fullLayout.xaxis) return;
    const layout = stripLayout(element);
    // A zoom reports itself twice (the range, then the samples for it): draw the strip once.
    const drawn = JSON.stringify([layout.xaxis.range, layout.margin, chart.strip.clientWidth]);
    if (chart.strip.dataset.drawn === drawn) return;
    chart.strip.dataset.drawn = drawn;
    window.Plotly.react(chart.strip, [], layout, { staticPlot: true, displayModeBar: false, responsive: true });
  }

  function removeStrip(chart) {
    if (!chart.strip) return;
    window.Plotly.purge(chart.strip);
    chart.strip.remove();
    chart.strip = null;
  }

  // The chart's box scrolls while the lanes are taller than the written chart; the time axis
  // then stays in sight below them.
  function placeBox(element) {
    const chart = charts.get(element);
    if (!chart) return;
    if (!following.has(element) && typeof element.on === "function") {
      following.add(element);
      const sync = () => syncStrip(element, charts.get(element));
      element.on("plotly_relayout", sync);
      element.on("plotly_update", sync);
    }
    const box = element.closest(".chart") || element.parentElement;
    const writtenHeight = Number(chart.written.height) || 720;
    const scrolls = chart.mode === "lanes" && Number(element.layout.height) > writtenHeight;
    // The chart element is as tall as its bands, so that its box scrolls over all of them.
    if (scrolls) element.style.height = element.layout.height + "px";
    else element.style.height = chart.writtenStyleHeight;
    if (box) {
      box.classList.toggle("is-lanes", chart.mode === "lanes");
      box.classList.toggle("is-scrolling", scrolls);
      if (scrolls) box.style.maxHeight = writtenHeight + TIME_STRIP_HEIGHT + "px";
      else box.style.removeProperty("max-height");
    }
    if (scrolls && !chart.strip) {
      chart.strip = document.createElement("div");
      chart.strip.className = "chart-time-strip";
      chart.strip.setAttribute("data-chart-time-strip", "");
      element.after(chart.strip);
    } else if (!scrolls) {
      removeStrip(chart);
    }
    syncStrip(element, chart);
  }

  // ---------------------------------------------------------------------------------------------
  // Interface for the chart reduction and the viewer

  // Called with the written data and layout before the first draw; returns the mode to draw in
  // (null for a chart this script does not lay out). `onResize` switches the layout again when
  // a change of width moves the overlay's plot across half of the chart.
  function register(element, layout, data, onResize) {
    if (!element || element.id !== "can-scope-chart" || !layout || !Array.isArray(data) ||
        !Object.keys(layout).some(isYAxisName) || data.length === 0) return null;
    const previous = charts.get(element);
    if (previous) removeStrip(previous);
    const mode = overlayFits(layout, chartWidth(element)) ? "overlay" : "lanes";
    const writtenStyleHeight = previous ? previous.writtenStyleHeight : element.style.height;
    // A copy: the chart library takes the layout it draws as its own and changes it.
    const chart = { written: JSON.parse(JSON.stringify(layout)), axes: data.map((trace) => axisNameOf(trace && trace.yaxis)),
      references: data.map((trace) => (trace && trace.yaxis) || "y"), ranges: data.map(() => null),
      units: data.map((trace) => (trace && trace.meta && typeof trace.meta.unit === "string" ? trace.meta.unit : "")),
      automatic: data.map(() => true), extents: data.map(() => null), mode, chosen: false, strip: null,
      writtenStyleHeight };
    charts.set(element, chart);
    if (!previous) {
      window.addEventListener("resize", () => {
        const current = charts.get(element);
        if (!current || current.chosen) return;
        const wanted = overlayFits(current.written, chartWidth(element)) ? "overlay" : "lanes";
        if (wanted !== current.mode) onResize(wanted);
      });
    }
    return mode;
  }

  return {
    register,
    placeBox,
    // "overlay" or "lanes"; null for a chart this script does not lay out.
    mode(element) {
      const chart = charts.get(element);
      return chart ? chart.mode : null;
    },
    isLanes(element) {
      const chart = charts.get(element);
      return Boolean(chart && chart.mode === "lanes");
    },
    // Sets the mode; false when it is no mode of this chart. `chosen`: the reader asked for it,
    // so a change of the window's width no longer switches on its own.
    setMode(element, mode, chosen) {
      const chart = charts.get(element);
      if (!chart || (mode !== "overlay" && mode !== "lanes")) return false;
      chart.chosen = chart.chosen || chosen;
      chart.mode = mode;
      return true;
    },
    // The whole layout of the chart in its mode, the time axis and shapes as shown now.
    layout(element, current) {
      const chart = charts.get(element);
      return chart ? layoutFor(chart, chart.mode, current) : current;
    },
    // The trace's y axis reference in the chart's mode.
    axisReference(element, index) {
      const chart = charts.get(element);
      if (!chart) return undefined;
      return chart.mode === "lanes" ? "y" : chart.references[index];
    },
    // The values of trace `index`, all of them: the band's automatic range follows them.
    // `bounds`: their lowest and highest, where known.
    setValues(element, index, values, bounds = null) {
      const chart = charts.get(element);
      if (!chart || index >= chart.axes.length) return;
      chart.extents[index] = extentOf(values, bounds);
      if (chart.automatic[index]) chart.ranges[index] = chart.extents[index].slice();
    },
    // `values` mapped into the band of trace `index` (a new array).
    mapValues(element, index, values) {
      const chart = charts.get(element);
      return Array.from(values, (value) => (typeof value === "number" && Number.isFinite(value) ?
        mapOne(chart, index, value) : value));
    },
    // Scales every band's range about its centre (factor > 0), or back to its values (null).
    scale(element, factor) {
      const chart = charts.get(element);
      if (!chart) return;
      chart.ranges = chart.ranges.map((range, index) => {
        const extent = chart.extents[index] || [0, 1];
        if (factor === null) return extent.slice();
        const [low, high] = range || extent;
        const centre = (low + high) / 2;
        const half = ((high - low) * factor) / 2;
        return [centre - half, centre + half];
      });
      chart.automatic = chart.automatic.map(() => factor === null);
    },
    // Value range of each band, in the signals' own units.
    ranges(element) {
      const chart = charts.get(element);
      return chart ? chart.ranges.map((range) => (range ? range.slice() : null)) : [];
    },
    // The chart's layout as the report writes it (overlay), the time axis as shown now.
    writtenLayout(element) {
      const chart = charts.get(element);
      return chart && chart.mode === "lanes" ? layoutFor(chart, "overlay", element.layout) : element.layout;
    },
  };
})();
