// The film grain that lies over the dark theme: fractal noise (base frequency
// 0.9, 4 octaves, stitched tiles) at 3 % opacity on a 200 px tile, the picture
// an SVG feTurbulence filter draws. The page used to carry that SVG and let
// the engine run the filter, which it did for every raster tile it touched:
// about 100 ms before the first frame on a machine without a GPU, and again
// whenever the window's ground was redrawn. Drawing it once here, at build
// time, into a PNG leaves the page a plain image to repeat.
//
// The noise is the turbulence function of SVG 1.1 (section 15.21, seed 0),
// evaluated over the filter's default region (10 % around the 200 px square),
// which is also the tile its stitching wraps at, and taken from the filter's
// linearRGB working space to sRGB, as the engine does.
import { deflateSync } from "node:zlib";

const BSize = 0x100;
const BM = 0xff;
const PerlinN = 0x1000;
const RAND_m = 2147483647;
const RAND_a = 16807;
const RAND_q = 127773;
const RAND_r = 2836;

function lattice(seed) {
  let s = seed <= 0 ? -(seed % (RAND_m - 1)) + 1 : Math.min(seed, RAND_m - 1);
  const random = () => {
    s = RAND_a * (s % RAND_q) - RAND_r * Math.trunc(s / RAND_q);
    if (s <= 0) s += RAND_m;
    return s;
  };
  const selector = new Int32Array(BSize + BSize + 2);
  const gradient = [0, 1, 2, 3].map(() => new Float64Array((BSize + BSize + 2) * 2));
  let i = 0;
  for (let k = 0; k < 4; k++) {
    for (i = 0; i < BSize; i++) {
      selector[i] = i;
      const g = gradient[k];
      for (let j = 0; j < 2; j++) g[i * 2 + j] = ((random() % (BSize + BSize)) - BSize) / BSize;
      const len = Math.hypot(g[i * 2], g[i * 2 + 1]);
      g[i * 2] /= len;
      g[i * 2 + 1] /= len;
    }
  }
  while (--i) {
    const k = selector[i];
    const j = random() % BSize;
    selector[i] = selector[j];
    selector[j] = k;
  }
  for (i = 0; i < BSize + 2; i++) {
    selector[BSize + i] = selector[i];
    for (let k = 0; k < 4; k++) {
      gradient[k][(BSize + i) * 2] = gradient[k][i * 2];
      gradient[k][(BSize + i) * 2 + 1] = gradient[k][i * 2 + 1];
    }
  }
  return { selector, gradient };
}

const sCurve = (t) => t * t * (3 - 2 * t);
const lerp = (t, a, b) => a + t * (b - a);

function noise2({ selector, gradient }, channel, x, y, stitch) {
  let t = x + PerlinN;
  let bx0 = Math.trunc(t) & BM;
  let bx1 = (bx0 + 1) & BM;
  const rx0 = t - Math.trunc(t);
  const rx1 = rx0 - 1;
  t = y + PerlinN;
  let by0 = Math.trunc(t) & BM;
  let by1 = (by0 + 1) & BM;
  const ry0 = t - Math.trunc(t);
  const ry1 = ry0 - 1;
  if (bx0 >= stitch.wrapX) bx0 -= stitch.width;
  if (bx1 >= stitch.wrapX) bx1 -= stitch.width;
  if (by0 >= stitch.wrapY) by0 -= stitch.height;
  if (by1 >= stitch.wrapY) by1 -= stitch.height;
  bx0 &= BM;
  bx1 &= BM;
  by0 &= BM;
  by1 &= BM;
  const i = selector[bx0];
  const j = selector[bx1];
  const g = gradient[channel];
  const b00 = selector[i + by0] * 2;
  const b10 = selector[j + by0] * 2;
  const b01 = selector[i + by1] * 2;
  const b11 = selector[j + by1] * 2;
  const sx = sCurve(rx0);
  const sy = sCurve(ry0);
  const a = lerp(sx, rx0 * g[b00] + ry0 * g[b00 + 1], rx1 * g[b10] + ry0 * g[b10 + 1]);
  const b = lerp(sx, rx0 * g[b01] + ry1 * g[b01 + 1], rx1 * g[b11] + ry1 * g[b11 + 1]);
  return lerp(sy, a, b);
}

function stitchedFrequency(freq, tile) {
  const lo = Math.floor(tile * freq) / tile;
  const hi = Math.ceil(tile * freq) / tile;
  return freq / lo < hi / freq ? lo : hi;
}

/**
 * The frequency and the first octave's wrapping for noise stitched to a
 * square tile of `span` from the origin; the same for every point.
 */
function stitching(baseFreq, span) {
  const freq = stitchedFrequency(baseFreq, span);
  const size = Math.trunc(span * freq + 0.5);
  return { freq, width: size, height: size, wrapX: PerlinN + size, wrapY: PerlinN + size };
}

/** Fractal noise of one channel at a point. */
function fractalNoise(lat, channel, px, py, setup, octaves) {
  const stitch = { ...setup };
  let x = px * setup.freq;
  let y = py * setup.freq;
  let sum = 0;
  let ratio = 1;
  for (let o = 0; o < octaves; o++) {
    sum += noise2(lat, channel, x, y, stitch) / ratio;
    x *= 2;
    y *= 2;
    ratio *= 2;
    stitch.width *= 2;
    stitch.wrapX = 2 * stitch.wrapX - PerlinN;
    stitch.height *= 2;
    stitch.wrapY = 2 * stitch.wrapY - PerlinN;
  }
  return sum;
}

const toByte = (v) => Math.max(0, Math.min(255, Math.round(v)));
const linearToSrgb = (c) => (c <= 0.0031308 ? 12.92 * c : 1.055 * Math.pow(c, 1 / 2.4) - 0.055);

/**
 * The grain tile as straight (not premultiplied) RGBA bytes, reproducing the
 * engine's steps: the noise in 8-bit sRGB, premultiplied, then the rect's
 * opacity as an 8-bit layer alpha.
 */
export function filmGrainTile({ size = 200, baseFrequency = 0.9, octaves = 4, opacity = 0.03 } = {}) {
  const lat = lattice(0);
  // The filter's default region reaches 10 % beyond the square on each side;
  // the stitching wraps at its size, counted from the origin.
  const setup = stitching(baseFrequency, size * 1.2);
  const layerAlpha = Math.round(opacity * 255);
  const rgba = new Uint8Array(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const o = (y * size + x) * 4;
      // The engine samples the noise one unit down and right of each pixel
      // (the 1-based coordinates of the code it descends from).
      const v = [0, 1, 2, 3].map((ch) => {
        const n = fractalNoise(lat, ch, x + 1, y + 1, setup, octaves);
        return Math.max(0, Math.min(1, (n + 1) / 2));
      });
      const a8 = toByte(v[3] * 255);
      const alpha = toByte((a8 * layerAlpha) / 255);
      rgba[o + 3] = alpha;
      for (let ch = 0; ch < 3; ch++) {
        const premultiplied = (toByte(linearToSrgb(v[ch]) * 255) * a8) / 255;
        const faint = Math.round((premultiplied * layerAlpha) / 255);
        // Straight colour that premultiplies back to exactly this value.
        rgba[o + ch] = alpha === 0 ? 0 : toByte((faint * 255) / alpha);
      }
    }
  }
  return { width: size, height: size, rgba };
}

// ---- PNG ----------------------------------------------------------------------

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "ascii");
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** Straight RGBA bytes as a PNG file. */
export function encodePng({ width, height, rgba }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per channel
  header[9] = 6; // RGBA
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    rows[y * (width * 4 + 1)] = 0; // no filter
    Buffer.from(rgba.buffer, rgba.byteOffset + y * width * 4, width * 4).copy(rows, y * (width * 4 + 1) + 1);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}
