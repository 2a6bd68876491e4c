// What a user does with the chart, and what the tests read back from it.

// Page coordinates of one sample of one trace, from the axes as drawn now.
export async function samplePosition(page, traceIndex, sampleIndex) {
  return page.evaluate(([traceIndex, sampleIndex]) => {
    const graph = document.getElementById("can-scope-chart");
    const layout = graph._fullLayout;
    const trace = graph._fullData[traceIndex];
    const xAxis = layout.xaxis;
    const yAxis = layout[trace.yaxis === "y" ? "yaxis" : "yaxis" + trace.yaxis.slice(1)];
    const x = xAxis.l2p(xAxis.d2l(graph.data[traceIndex].x[sampleIndex])) + xAxis._offset;
    const y = yAxis.l2p(yAxis.d2l(graph.data[traceIndex].y[sampleIndex])) + yAxis._offset;
    const box = graph.getBoundingClientRect();
    return { x: box.left + x, y: box.top + y };
  }, [traceIndex, sampleIndex]);
}

// Clicks a sample as a user would: hover it until the chart has picked it, then press and release.
export async function clickSample(page, traceIndex, sampleIndex) {
  const { x, y } = await samplePosition(page, traceIndex, sampleIndex);
  await page.mouse.move(x, y);
  await page.waitForFunction(([traceIndex, sampleIndex]) => {
    const hover = document.getElementById("can-scope-chart")._hoverdata;
    return Array.isArray(hover) && hover.length > 0 && hover[0].curveNumber === traceIndex &&
      hover[0].pointNumber === sampleIndex;
  }, [traceIndex, sampleIndex], { timeout: 10000 });
  await page.mouse.down();
  await page.mouse.up();
  // Two clicks within the chart's double-click delay would reset its zoom.
  await page.waitForTimeout(400);
}

export async function clickButton(page, selector) {
  await page.locator(selector).first().click();
}

export async function yRanges(page) {
  return page.evaluate(() => {
    const layout = document.getElementById("can-scope-chart")._fullLayout;
    const ranges = {};
    for (const key of Object.keys(layout)) if (/^yaxis\d*$/.test(key)) ranges[key] = layout[key].range.map(Number);
    return ranges;
  });
}

export async function setXRange(page, range) {
  await page.evaluate((range) => Plotly.relayout("can-scope-chart", { "xaxis.range": range }), range);
}

export async function traceModes(page) {
  return page.evaluate(() => document.getElementById("can-scope-chart").data.map((trace) => ({
    mode: trace.mode, size: trace.marker ? trace.marker.size : undefined,
  })));
}

export async function measurementShapes(page) {
  return page.evaluate(() => (document.getElementById("can-scope-chart").layout.shapes || []).map((shape) => ({
    x0: shape.x0, x1: shape.x1, y0: shape.y0, y1: shape.y1, xref: shape.xref, yref: shape.yref,
    color: shape.line && shape.line.color, width: shape.line && shape.line.width, type: shape.type,
  })));
}

export async function resultLine(page) {
  return page.evaluate(() => {
    const line = document.querySelector("[data-measurement-result]");
    return { visible: line.classList.contains("is-visible"), html: line.innerHTML, text: line.textContent };
  });
}
