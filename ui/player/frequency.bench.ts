// Per-frame cost of the spectrum path in the main window: refresh the buffer,
// encode the frame for the relay, draw one Visualizer. Run: npx vitest bench player
import { bench, describe } from "vitest";
import { drawBars, drawMiniBars, drawWaveform, createWaveformPeaks, type Ctx2D } from "./drawings";
import { encodeFrame, writeFallbackSpectrum } from "./frequency";

const buf = new Uint8Array(128);
writeFallbackSpectrum(buf, 1.7e9);

const gradient = { addColorStop() {} };
const nullCtx: Ctx2D = {
  fillStyle: "",
  strokeStyle: "",
  lineWidth: 1,
  lineCap: "butt",
  lineJoin: "miter",
  clearRect() {},
  fillRect() {},
  beginPath() {},
  moveTo() {},
  lineTo() {},
  arcTo() {},
  arc() {},
  closePath() {},
  fill() {},
  stroke() {},
  setTransform() {},
  createLinearGradient: () => gradient,
};

describe("spectrum path, one frame", () => {
  let t = 1.7e9;
  bench("fallback animation", () => {
    writeFallbackSpectrum(buf, (t += 0.016));
  });
  bench("encode FrequencyFrame", () => {
    encodeFrame(buf);
  });
  bench("encode via JSON.stringify(Array.from) (reference)", () => {
    JSON.stringify(Array.from(buf));
  });
  bench("decode FrequencyFrame", () => {
    JSON.parse("[" + buf.join(",") + "]");
  });
  bench("Classic Bars 1000x100", () => {
    drawBars(nullCtx, buf, 1000, 100);
  });
  const peaks = createWaveformPeaks();
  let now = 0;
  bench("Waveform 1000x100", () => {
    drawWaveform(nullCtx, buf, 1000, 100, (now += 16), peaks);
  });
  bench("mini bars 148x26", () => {
    drawMiniBars(nullCtx, buf, 148, 26, true);
  });
});
