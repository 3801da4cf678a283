import { describe, expect, it } from "vitest";
import {
  createWaveformPeaks,
  drawBars,
  drawCircles,
  drawMiniBars,
  drawSmooth,
  drawVisualizer,
  drawWaveform,
  idleLineColor,
  miniIdleLineColor,
  updateWaveformPeaks,
} from "./drawings";
import { decodeFrame, encodeFrame, writeFallbackSpectrum } from "./frequency";
import { RecordingContext, RecordingGradient } from "./__fixtures__/recordingContext";

const ramp = (n = 128) => Uint8Array.from({ length: n }, (_, i) => (i * 2) % 256);
// A gradient's ends on the surface, through the transform [a, b, c, d, e, f] of its fill.
const placed = (g: RecordingGradient, [a, b, c, d, e, f]: number[]) =>
  [g.from, g.to].map(([x, y]) => [a * x + c * y + e, b * x + d * y + f]);
const pick = (buf: Uint8Array, idx: number[]) => idx.map((i) => buf[i]);

describe("fallback animation", () => {
  it.each([
    [0, [0, 1, 64, 127], [110, 102, 159, 107]],
    [1, [0, 64, 127], [151, 69, 144]],
  ])("at t = %d gives the known entries", (t, idx, expected) => {
    expect(pick(writeFallbackSpectrum(new Uint8Array(128), t), idx)).toEqual(expected);
  });

  it("stays within a byte over a long run of times", () => {
    const buf = new Uint8Array(128);
    for (let t = 1.7e9; t < 1.7e9 + 60; t += 0.37) {
      writeFallbackSpectrum(buf, t);
      expect(Math.min(...buf)).toBeGreaterThanOrEqual(0);
      expect(Math.max(...buf)).toBeLessThanOrEqual(255);
    }
  });
});

describe("frequency frames", () => {
  it("encode compactly and decode back", () => {
    const text = encodeFrame(Uint8Array.from([0, 7, 255]));
    expect(text).toBe("[0,7,255]");
    expect(encodeFrame(ramp())).toBe(JSON.stringify(Array.from(ramp())));
    expect(decodeFrame(text)).toEqual([0, 7, 255]);
  });

  it.each([["{bad"], ['{"a":1}'], ['[1,"2"]'], [null], [42]])("reject %j", (text) => {
    expect(decodeFrame(text)).toBeNull();
  });
});

describe("Visualizer frame", () => {
  it("stopped: a faint 1 px line in the middle, even with a spectrum", () => {
    const ctx = new RecordingContext();
    drawVisualizer(ctx, "bars", ramp(), 180, 36, false, 0);
    expect(ctx.calls.map((c) => c.op)).toEqual(["clearRect", "beginPath", "moveTo", "lineTo", "lineWidth", "strokeStyle", "stroke"]);
    expect(ctx.path(0)).toEqual([
      { op: "moveTo", args: [0, 18] },
      { op: "lineTo", args: [180, 18] },
      { op: "stroke", args: [idleLineColor, 1] },
    ]);
  });

  it("playing without a spectrum: a 2 px line pulsing between 0.4 and 0.7", () => {
    for (const [m, alpha] of [
      [0, 0.55],
      [250 * Math.PI, 0.7],
    ]) {
      const ctx = new RecordingContext();
      drawVisualizer(ctx, "bars", null, 1000, 100, true, m);
      const [color, width] = ctx.ops("stroke")[0] as [string, number];
      expect(width).toBe(2);
      expect(Number(/rgba\(196, 94, 26, ([\d.]+)\)/.exec(color)![1])).toBeCloseTo(alpha, 6);
    }
  });

  it.each([
    ["bars", "arcTo"],
    ["abc", "arcTo"],
    ["smooth", "stroke"],
    ["circles", "arc"],
    ["waveform", "fillRect"],
  ])("style %j draws its own picture", (style, marker) => {
    const ctx = new RecordingContext();
    drawVisualizer(ctx, style, ramp(), 1000, 100, true, 0, createWaveformPeaks());
    expect(ctx.calls[0]).toEqual({ op: "clearRect", args: [0, 0, 1000, 100] });
    expect(ctx.ops(marker).length).toBeGreaterThan(0);
    if (style === "abc") {
      const bars = new RecordingContext();
      drawBars(bars, ramp(), 1000, 100);
      expect(ctx.calls.slice(1)).toEqual(bars.calls);
    }
  });
});

describe("Classic Bars", () => {
  it("on 180 px: pitch 1.40625, width 0.5, one gradient and one outline per bar", () => {
    const ctx = new RecordingContext();
    const v = new Uint8Array(128).fill(255);
    v[10] = 51;
    drawBars(ctx, v, 180, 36);
    const moves = ctx.ops("moveTo") as number[][];
    expect(moves).toHaveLength(128);
    expect(moves[1][0] - moves[0][0]).toBeCloseTo(1.40625, 12);
    const x = 10 * 1.40625;
    const top = 36 - (51 / 255) * 36;
    expect(ctx.path(10)).toEqual([
      { op: "moveTo", args: [x + 2, top + 2] },
      { op: "lineTo", args: [x + 0.5 - 2, top + 2] },
      { op: "arcTo", args: [x + 0.5, top, x + 0.5, top + 2, 2] },
      { op: "lineTo", args: [x + 0.5, 36] },
      { op: "lineTo", args: [x, 36] },
      { op: "lineTo", args: [x, top + 2] },
      { op: "arcTo", args: [x, top, x + 2, top, 2] },
      { op: "fill", args: [expect.any(RecordingGradient), [1, 0, 0, 36 - top, 0, top]] },
    ]);
    // The gradient, placed by the fill's transform, runs from the bar's top to the floor.
    const fill = ctx.path(10)[7];
    const g = fill.args[0] as RecordingGradient;
    expect(placed(g, fill.args[1] as number[])).toEqual([
      [0, top],
      [0, 36],
    ]);
    const q = (10 / 128) * 60;
    expect(g.stops).toEqual([
      [0, `hsl(${q}, 100%, 60%)`],
      [1, `hsl(${q + 30}, 100%, 45%)`],
    ]);
  });

  it("makes its gradients once per surface and leaves the surface untransformed", () => {
    const ctx = new RecordingContext();
    drawBars(ctx, ramp(), 1000, 100);
    drawVisualizer(ctx, "bars", ramp().reverse(), 1000, 100, true, 0);
    expect(ctx.ops("createLinearGradient")).toHaveLength(128);
    expect(ctx.transform).toEqual([1, 0, 0, 1, 0, 0]);
    const other = new RecordingContext();
    drawBars(other, ramp(), 1000, 100);
    expect(other.ops("createLinearGradient")).toHaveLength(128);
  });

  it("on 1000 px bars leave a 1 px gap", () => {
    const ctx = new RecordingContext();
    drawBars(ctx, ramp(), 1000, 100);
    const [first] = ctx.path(0);
    const [, lineAcross] = ctx.path(0);
    expect(first.args[0]).toBe(2);
    expect(lineAcross.args[0]).toBeCloseTo(1000 / 128 - 1 - 2, 12);
  });
});

describe("Smooth Curve and Circles", () => {
  it("Smooth Curve strokes 64 points from the floor to the floor", () => {
    const ctx = new RecordingContext();
    const v = ramp();
    drawSmooth(ctx, v, 1000, 100);
    const path = ctx.path(0);
    expect(path[0]).toEqual({ op: "moveTo", args: [0, 100] });
    expect(path).toHaveLength(1 + 64 + 1 + 1);
    expect(path[6]).toEqual({ op: "lineTo", args: [(5 / 64) * 1000, 100 - (v[10] / 255) * 100] });
    expect(path[65]).toEqual({ op: "lineTo", args: [1000, 100] });
    expect(path[66]).toEqual({ op: "stroke", args: ["rgba(212, 168, 83, 0.8)", 3] });
    expect([ctx.lineCap, ctx.lineJoin]).toEqual(["round", "round"]);
  });

  it("Circles places 32 dots around the centre, every fourth entry", () => {
    const ctx = new RecordingContext();
    const v = new Uint8Array(128);
    v[0] = 255;
    v[32] = 255; // dot 8, a quarter turn clockwise: straight down on screen
    drawCircles(ctx, v, 1000, 100);
    const arcs = ctx.ops("arc") as number[][];
    expect(arcs).toHaveLength(32);
    expect(arcs[0]).toEqual([500 + 30, 50, 7, 0, 2 * Math.PI]);
    expect(arcs[8][0]).toBeCloseTo(500, 9);
    expect(arcs[8][1]).toBeCloseTo(80, 9);
    expect(arcs[1]).toEqual([500, 50, 3, 0, 2 * Math.PI]);
    expect(ctx.ops("fill")[8]).toEqual([`hsl(${(8 / 32) * 360}, 100%, 50%)`]);
  });
});

describe("Waveform", () => {
  it("mirrors the band about the middle and puts a marker above and below each point", () => {
    const ctx = new RecordingContext();
    const v = new Uint8Array(128).fill(255);
    drawWaveform(ctx, v, 640, 100, 0, createWaveformPeaks());
    const ups = (ctx.ops("lineTo") as number[][]).slice(0, 64);
    const downs = (ctx.ops("lineTo") as number[][]).slice(64, 128);
    expect(ups[3][1]).toBeCloseTo(50 - 48, 9);
    expect(downs[60][1]).toBeCloseTo(50 + 48, 9);
    expect(ctx.ops("fillRect")).toHaveLength(128);
  });

  it("peak markers hold briefly, then fall back slowly, and jump up with the level", () => {
    const peaks = createWaveformPeaks(4);
    const loud = new Uint8Array(8).fill(255);
    const quiet = new Uint8Array(8);
    updateWaveformPeaks(peaks, loud, 1000);
    updateWaveformPeaks(peaks, quiet, 1300);
    expect(peaks.levels[0]).toBe(1); // still held
    updateWaveformPeaks(peaks, quiet, 2400);
    expect(peaks.levels[0]).toBeCloseTo(1 - 0.35 * 1.1, 5);
    updateWaveformPeaks(peaks, quiet, 6000);
    expect(peaks.levels[0]).toBe(0);
    updateWaveformPeaks(peaks, loud, 6016);
    expect(peaks.levels[0]).toBe(1);
    // The clock set back an hour: the hold still ends within its 400 ms.
    const later = createWaveformPeaks(4);
    updateWaveformPeaks(later, loud, 3_700_000);
    updateWaveformPeaks(later, quiet, 100_000);
    updateWaveformPeaks(later, quiet, 101_400);
    expect(later.levels[0]).toBeCloseTo(1 - 0.35 * 1.4, 5);
  });
});

describe("MiniVisualizer", () => {
  it.each([
    ["stopped", ramp(), false],
    ["no spectrum", null, true],
    ["all zeros while playing", new Uint8Array(128), true],
  ])("%s: the blue idle line", (_n, spectrum, playing) => {
    const ctx = new RecordingContext();
    drawMiniBars(ctx, spectrum, 148, 26, playing);
    expect(ctx.ops("stroke")).toEqual([[miniIdleLineColor, 1]]);
    expect(ctx.path(0).slice(0, 2)).toEqual([
      { op: "moveTo", args: [0, 13] },
      { op: "lineTo", args: [148, 13] },
    ]);
  });

  it("bars are at least 1 px high, with their top edge at the top", () => {
    const ctx = new RecordingContext();
    const v = new Uint8Array(128);
    v[5] = 200;
    drawMiniBars(ctx, v, 148, 26, true);
    const s = 148 / 128;
    const b = Math.max(0.5, s - 1);
    expect(ctx.path(0).slice(0, 3)).toEqual([
      { op: "moveTo", args: [1, 25] },
      { op: "lineTo", args: [b - 1, 25] },
      { op: "arcTo", args: [b, 25, b, 26, 1] },
    ]);
    const top = 26 - (200 / 255) * 26;
    expect(ctx.path(5)[0]).toEqual({ op: "moveTo", args: [5 * s + 1, top] });
    expect(ctx.path(5).slice(-2).map((c) => c.op)).toEqual(["closePath", "fill"]);
    const fill = ctx.path(5).at(-1)!;
    const g = fill.args[0] as RecordingGradient;
    expect(placed(g, fill.args[1] as number[])).toEqual([
      [0, top],
      [0, 26],
    ]);
    const q = (5 / 128) * 55;
    expect(g.stops).toEqual([
      [0, `hsla(${q}, 100%, 65%, 0.9)`],
      [1, `hsla(${q + 25}, 100%, 40%, 0.5)`],
    ]);
  });
});
