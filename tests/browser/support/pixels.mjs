// Screenshots of the chart's plot area and their comparison pixel by pixel.

// The plot area (inside the axes) as drawn now, as PNG bytes; the mouse is moved off the chart
// first so that no hover label or spike line is in the picture.
export async function plotScreenshot(page) {
  await page.mouse.move(0, 0);
  const clip = await page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const graph = document.getElementById("can-scope-chart");
      const box = graph.getBoundingClientRect();
      const size = graph._fullLayout._size;
      resolve({ x: box.left + window.scrollX + size.l, y: box.top + window.scrollY + size.t, width: size.w, height: size.h });
    }));
  }));
  return page.screenshot({ clip, fullPage: true });
}

// How many pixels of two equally sized PNG pictures differ by more than `tolerance` (0 to 255)
// in any colour channel; decoded by the browser of `page`.
export async function differingPixels(page, first, second, tolerance = 0) {
  return page.evaluate(async ([first, second, tolerance]) => {
    const pixels = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      return { width: image.width, height: image.height, data: context.getImageData(0, 0, image.width, image.height).data };
    };
    const [a, b] = await Promise.all([pixels(first), pixels(second)]);
    if (a.width !== b.width || a.height !== b.height) throw new Error("pictures of different sizes");
    let differing = 0;
    for (let i = 0; i < a.data.length; i += 4) {
      if (Math.abs(a.data[i] - b.data[i]) > tolerance || Math.abs(a.data[i + 1] - b.data[i + 1]) > tolerance ||
          Math.abs(a.data[i + 2] - b.data[i + 2]) > tolerance) differing += 1;
    }
    return { differing, total: a.width * a.height };
  }, [first.toString("base64"), second.toString("base64"), tolerance]);
}
