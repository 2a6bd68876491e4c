// Unpacks the samples of large traces. The report writer stores a trace of more samples than
// the chart draws whole under `packed` instead of `x` and `y` (see packed_samples.hpp):
// blocks of zlib-deflated bytes in base64, inflated here with the browser's DecompressionStream.
// Times come back as numbers: seconds, or with a recording start the milliseconds since 1970
// of the date-time read as UTC, which is how the chart places a date-time; values as doubles.
// Plain browser script placed in the page's head before the chart reduction, which calls it.

const chartSamples = (() => {
  const BLOCK_SAMPLES = 16384;

  function bytesOf(base64) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(base64);
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // The base64 text of bytes, as the writer wrote them.
  function base64Of(bytes) {
    if (typeof bytes.toBase64 === "function") return bytes.toBase64();
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  // The bytes go straight into the stream: a Blob of them would be handed to the browser
  // process and read back, which with thousands of blocks costs seconds.
  async function inflate(bytes) {
    const stream = new DecompressionStream("deflate");
    const writer = stream.writable.getWriter();
    writer.write(bytes).catch(() => {});
    writer.close().catch(() => {});
    return new Uint8Array(await new Response(stream.readable).arrayBuffer());
  }

  // `count` doubles stored by byte planes from `offset`, into target[at..]. Browsers run on
  // little-endian processors, whose byte order a Float64Array has.
  function readDoubles(bytes, offset, count, target, at) {
    if (offset + 8 * count > bytes.length) throw new Error("packed samples: a block ends early");
    const targetBytes = new Uint8Array(target.buffer, target.byteOffset + 8 * at, 8 * count);
    for (let plane = 0; plane < 8; plane += 1) {
      const from = offset + plane * count;
      for (let i = 0; i < count; i += 1) targetBytes[8 * i + plane] = bytes[from + i];
    }
    return offset + 8 * count;
  }

  // The unsigned integer of `width` bytes numbered `i` of `count`, stored by byte planes.
  function unsignedAt(bytes, offset, count, width, i) {
    let value = 0;
    for (let plane = width - 1; plane >= 0; plane -= 1) value = value * 256 + bytes[offset + plane * count + i];
    return value;
  }

  // A block's times into x[at..]; returns where its values start.
  function readTimes(packed, bytes, count, x, at, state) {
    if (packed.time !== "microseconds") return readDoubles(bytes, 0, count, x, at);
    const origin = packed.origin;
    let offset = 0;
    let tick = state.tick;
    for (let i = 0; i < count; i += 1) {
      let code = 0;
      let scale = 1;
      let byte;
      do {
        if (offset >= bytes.length) throw new Error("packed samples: a block ends early");
        byte = bytes[offset++];
        code += (byte & 0x7f) * scale;
        scale *= 128;
      } while (byte & 0x80);
      tick += code % 2 === 0 ? code / 2 : -(code + 1) / 2;
      x[at + i] = origin === undefined ? tick / 1e6 : (origin + tick) / 1000;
    }
    state.tick = tick;
    return offset;
  }

  function readValues(packed, bytes, offset, count, y, at, table) {
    let width = 8;
    if (table) width = table.length > 256 ? 2 : 1;
    else if (packed.values === "scaled") width = packed.width;
    if (offset + width * count !== bytes.length) throw new Error("packed samples: a block's size is wrong");
    if (table) {
      for (let i = 0; i < count; i += 1) {
        const index = unsignedAt(bytes, offset, count, width, i);
        if (index >= table.length) throw new Error("packed samples: a value index is out of range");
        y[at + i] = table[index];
      }
    } else if (packed.values === "scaled") {
      const { base, scale } = packed;
      for (let i = 0; i < count; i += 1) y[at + i] = (base + unsignedAt(bytes, offset, count, width, i)) * scale;
    } else {
      readDoubles(bytes, offset, count, y, at);
    }
  }

  function checkDescriptor(packed, sharedTimes) {
    const count = packed.count;
    const known = ["table", "scaled", "float64"].includes(packed.values) && ["microseconds", "float64"].includes(packed.time) &&
      (packed.origin === undefined || Number.isInteger(packed.origin));
    const scaled = packed.values !== "scaled" || (Number.isInteger(packed.width) && packed.width >= 1 &&
      packed.width <= 7 && Number.isInteger(packed.base) && typeof packed.scale === "number");
    if (!known || !scaled || !Number.isInteger(count) || count < 0 || !Array.isArray(packed.blocks) ||
        packed.blocks.length !== Math.ceil(count / BLOCK_SAMPLES) || (sharedTimes && sharedTimes.length !== count)) {
      throw new Error("packed samples: malformed trace");
    }
  }

  // The values in a smaller typed array where it holds every one of them exactly: most signals
  // take whole numbers of a few bits (states, counters, value tables) or a binary fraction of
  // them, and then take two or four bytes a value instead of eight. Only these two kinds: the
  // loops over every sample slow down with each kind of array they meet.
  function compactValues(values) {
    let short = true;
    let single = true;
    for (let i = 0; i < values.length && (short || single); i += 1) {
      const value = values[i];
      if (short && (((value << 16) >> 16) !== value || (value === 0 && 1 / value < 0))) short = false;
      if (single && Math.fround(value) !== value && value === value) single = false;
    }
    if (short) return Int16Array.from(values);
    return single ? Float32Array.from(values) : values;
  }

  // The samples of one packed trace: { x, y, deflated }, x as a Float64Array, y as the smallest
  // typed array that holds its values exactly, and the deflated bytes of the table (or null)
  // and of the blocks, three quarters of their base64 text. `sharedTimes` are the times
  // of the trace that `packed.times_of` names; `inflated` is called once per block inflated.
  async function unpack(packed, sharedTimes = null, inflated = () => {}) {
    if (typeof DecompressionStream === "undefined") throw new Error("this browser has no DecompressionStream");
    checkDescriptor(packed, sharedTimes);
    const count = packed.count;
    const deflated = { table: packed.values === "table" ? bytesOf(packed.table) : null, blocks: packed.blocks.map(bytesOf) };
    const [tableBytes, ...blocks] = await Promise.all([deflated.table ? inflate(deflated.table) : null,
      ...deflated.blocks.map((block) => inflate(block).then((bytes) => {
        inflated();
        return bytes;
      }))]);
    let table = null;
    if (tableBytes) {
      if (tableBytes.length % 8 !== 0) throw new Error("packed samples: a malformed value table");
      table = new Float64Array(tableBytes.length / 8);
      readDoubles(tableBytes, 0, table.length, table, 0);
    }
    const x = sharedTimes || new Float64Array(count);
    // Values from a table go straight into the kind of array that holds all of the table
    // exactly; the others are read as doubles first.
    const y = table ? new (compactValues(table).constructor)(count) : new Float64Array(count);
    const state = { tick: 0 };
    blocks.forEach((bytes, index) => {
      const at = index * BLOCK_SAMPLES;
      const blockCount = Math.min(BLOCK_SAMPLES, count - at);
      const offset = sharedTimes ? 0 : readTimes(packed, bytes, blockCount, x, at, state);
      readValues(packed, bytes, offset, blockCount, y, at, table);
    });
    return { x, y: table ? y : compactValues(y), deflated };
  }

  const TWO_DIGITS = Array.from({ length: 100 }, (unused, value) => (value < 10 ? "0" : "") + value);
  // The date part of the last day asked for: the samples shown come in time order.
  const lastDay = { days: NaN, text: "" };

  // The date-time text that the plain column holds for a time in milliseconds of the UTC
  // reading ("2025-03-01T14:05:09.123456", the fraction left out when it is zero): the chart
  // is handed these texts, so it reads and shows a packed time exactly as a plain one.
  function dateText(milliseconds) {
    const microseconds = Math.round(milliseconds * 1000);
    const days = Math.floor(microseconds / 86400e6);
    let rest = microseconds - days * 86400e6;
    if (days !== lastDay.days) {
      const date = new Date(days * 86400e3);
      lastDay.days = days;
      lastDay.text = String(date.getUTCFullYear()).padStart(4, "0") + "-" + TWO_DIGITS[date.getUTCMonth() + 1] + "-" +
        TWO_DIGITS[date.getUTCDate()] + "T";
    }
    const fraction = rest % 1e6;
    rest = (rest - fraction) / 1e6;
    const time = TWO_DIGITS[Math.floor(rest / 3600)] + ":" + TWO_DIGITS[Math.floor(rest / 60) % 60] + ":" + TWO_DIGITS[rest % 60];
    return lastDay.text + time + (fraction === 0 ? "" : "." + String(fraction).padStart(6, "0"));
  }

  return {
    base64Of,
    dateText,
    isPacked(trace) {
      return Boolean(trace && trace.packed && typeof trace.packed === "object");
    },
    unpack,
  };
})();
