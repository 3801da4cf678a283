// ---------------------------------------------------------------------------
// Visualizer drawings: pure functions over a 2D-context-shaped interface.
// Colour texts are computed once per spectrum length and the bars' gradients
// once per surface, so a frame allocates nothing. (Made afresh, 128 gradients
// per bar drawing and display frame kept tens of megabytes of garbage alive
// in the page between collections.)
// ---------------------------------------------------------------------------

export interface GradientLike {
  addColorStop(offset: number, color: string): void;
}

export interface Ctx2D {
  fillStyle: unknown;
  strokeStyle: unknown;
  lineWidth: number;
  lineCap: string;
  lineJoin: string;
  clearRect(x: number, y: number, w: number, h: number): void;
  fillRect(x: number, y: number, w: number, h: number): void;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  arcTo(x1: number, y1: number, x2: number, y2: number, radius: number): void;
  arc(x: number, y: number, radius: number, startAngle: number, endAngle: number): void;
  closePath(): void;
  fill(): void;
  stroke(): void;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): GradientLike;
}

export type Spectrum = ArrayLike<number>;
export type VisualizerStyle = "bars" | "smooth" | "circles" | "waveform";

export const idleLineColor = "rgba(196, 94, 26, 0.15)";
export const miniIdleLineColor = "rgba(26, 142, 196, 0.25)";
export const smoothLineColor = "rgba(212, 168, 83, 0.8)";

// ---- colour tables ---------------------------------------------------------

interface ColorTable {
  top: string[];
  bottom: string[];
}

function colorTable(n: number, make: (i: number) => [string, string]): ColorTable {
  const top: string[] = [];
  const bottom: string[] = [];
  for (let i = 0; i < n; i++) {
    const [t, b] = make(i);
    top.push(t);
    bottom.push(b);
  }
  return { top, bottom };
}

function memoByLength(make: (n: number) => ColorTable): (n: number) => ColorTable {
  let cachedN = -1;
  let cached: ColorTable | null = null;
  return (n) => {
    if (n !== cachedN || !cached) {
      cached = make(n);
      cachedN = n;
    }
    return cached;
  };
}

const barColors = memoByLength((n) =>
  colorTable(n, (i) => {
    const q = (i / n) * 60;
    return [`hsl(${q}, 100%, 60%)`, `hsl(${q + 30}, 100%, 45%)`];
  }),
);

const miniBarColors = memoByLength((n) =>
  colorTable(n, (i) => {
    const q = (i / n) * 55;
    return [`hsla(${q}, 100%, 65%, 0.9)`, `hsla(${q + 25}, 100%, 40%, 0.5)`];
  }),
);

const circleColors = memoByLength((k) => colorTable(k, (j) => [`hsl(${(j / k) * 360}, 100%, 50%)`, ""]));

// ---- gradients kept per surface ------------------------------------------------

// A bar's gradient runs from its top to the floor. Each bar keeps one gradient
// from y = 0 to y = 1 with its two colours, and its fill stretches that span
// onto [top, floor]: a fill takes its gradient through the transform current
// when it fills, while the outline was placed when it was drawn.
const unitGradients = new WeakMap<Ctx2D, { colors: ColorTable; gradients: GradientLike[] }>();

// A surface draws one kind of bars; its gradients are made again only when its
// colour table changes (a spectrum of another length).
function barGradients(ctx: Ctx2D, colors: ColorTable): GradientLike[] {
  const kept = unitGradients.get(ctx);
  if (kept?.colors === colors) return kept.gradients;
  const gradients = colors.top.map((top, i) => {
    const gradient = ctx.createLinearGradient(0, 0, 0, 1);
    gradient.addColorStop(0, top);
    gradient.addColorStop(1, colors.bottom[i]);
    return gradient;
  });
  unitGradients.set(ctx, { colors, gradients });
  return gradients;
}

/**
 * Fills the current outline with `gradient` stretched from y = top to y = floor.
 * The visualizers draw on untransformed surfaces, so the identity is restored.
 */
function fillSpan(ctx: Ctx2D, gradient: GradientLike, top: number, floor: number): void {
  ctx.fillStyle = gradient;
  // A bar of no height has a flat span, which fills nothing, as a gradient
  // from the floor to the floor would.
  ctx.setTransform(1, 0, 0, floor - top, 0, top);
  ctx.fill();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
}

// ---- lines -------------------------------------------------------------------

function horizontalLine(ctx: Ctx2D, width: number, height: number, lineWidth: number, color: string): void {
  ctx.beginPath();
  ctx.moveTo(0, height / 2);
  ctx.lineTo(width, height / 2);
  ctx.lineWidth = lineWidth;
  ctx.strokeStyle = color;
  ctx.stroke();
}

/** The faint line of a stopped player. */
export function drawIdleLine(ctx: Ctx2D, width: number, height: number): void {
  horizontalLine(ctx, width, height, 1, idleLineColor);
}

/** The slowly pulsing line of a playing player that has no spectrum yet. */
export function drawPulseLine(ctx: Ctx2D, width: number, height: number, nowMs: number): void {
  const alpha = 0.4 + 0.3 * (Math.sin(nowMs / 500) * 0.5 + 0.5);
  horizontalLine(ctx, width, height, 2, `rgba(196, 94, 26, ${alpha})`);
}

// ---- Classic Bars --------------------------------------------------------------

export function drawBars(ctx: Ctx2D, spectrum: Spectrum, width: number, height: number): void {
  const n = spectrum.length;
  if (n === 0) return;
  const gradients = barGradients(ctx, barColors(n));
  const s = width / n;
  const b = Math.max(0.5, s - 1);
  let x = 0;
  for (let i = 0; i < n; i++) {
    const top = height - (spectrum[i] / 255) * height;
    ctx.beginPath();
    ctx.moveTo(x + 2, top + 2);
    ctx.lineTo(x + b - 2, top + 2);
    ctx.arcTo(x + b, top, x + b, top + 2, 2);
    ctx.lineTo(x + b, height);
    ctx.lineTo(x, height);
    ctx.lineTo(x, top + 2);
    ctx.arcTo(x, top, x + 2, top, 2);
    fillSpan(ctx, gradients[i], top, height);
    x += s;
  }
}

// ---- Smooth Curve ----------------------------------------------------------------

export function drawSmooth(ctx: Ctx2D, spectrum: Spectrum, width: number, height: number): void {
  const n = spectrum.length;
  const k = Math.min(n, 64);
  if (k === 0) return;
  const step = Math.floor(n / k);
  ctx.beginPath();
  ctx.moveTo(0, height);
  for (let j = 0; j < k; j++) {
    ctx.lineTo((j / k) * width, height - (spectrum[j * step] / 255) * height);
  }
  ctx.lineTo(width, height);
  ctx.lineWidth = 3;
  ctx.strokeStyle = smoothLineColor;
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
  ctx.stroke();
}

// ---- Circles -------------------------------------------------------------------------

export function drawCircles(ctx: Ctx2D, spectrum: Spectrum, width: number, height: number): void {
  const n = spectrum.length;
  const k = Math.min(n, 32);
  if (k === 0) return;
  const step = Math.floor(n / k);
  const cx = width / 2;
  const cy = height / 2;
  const radius = Math.min(cx, cy) * 0.6;
  const colors = circleColors(k);
  for (let j = 0; j < k; j++) {
    const a = (j / k) * 2 * Math.PI;
    const m = spectrum[j * step] / 255;
    ctx.beginPath();
    ctx.arc(cx + Math.cos(a) * radius * m, cy + Math.sin(a) * radius * m, 3 + 4 * m, 0, 2 * Math.PI);
    ctx.fillStyle = colors.top[j];
    ctx.fill();
  }
}

// ---- Waveform ----------------------------------------------------------------------------
// A band mirrored about the middle line, with a peak marker above and below
// each point that holds the highest recent level and then falls back slowly.

export interface WaveformPeaks {
  /** Marker level per point, 0 to 1. */
  levels: Float32Array;
  /** Until when (ms) each marker holds before it starts to fall. */
  heldUntil: Float64Array;
  lastMs: number;
}

export const waveformPoints = 64;
/** How far a peak marker falls per second, as a share of the full level. */
export const peakFallPerSecond = 0.35;
const peakHoldMs = 400;

export function createWaveformPeaks(points = waveformPoints): WaveformPeaks {
  return { levels: new Float32Array(points), heldUntil: new Float64Array(points), lastMs: -1 };
}

const sharedPeaks = createWaveformPeaks();

/** Advances the peak markers to the levels of this frame. */
export function updateWaveformPeaks(
  peaks: WaveformPeaks,
  spectrum: Spectrum,
  nowMs: number,
): void {
  const k = peaks.levels.length;
  const n = spectrum.length;
  const step = Math.max(1, Math.floor(n / k));
  const elapsed = peaks.lastMs < 0 ? 0 : Math.max(0, nowMs - peaks.lastMs) / 1000;
  // The clock is the wall clock; set back, it would hold every marker for
  // the length of the jump. A hold never reaches further than one hold ahead.
  if (nowMs < peaks.lastMs) {
    for (let j = 0; j < k; j++) peaks.heldUntil[j] = Math.min(peaks.heldUntil[j], nowMs + peakHoldMs);
  }
  peaks.lastMs = nowMs;
  for (let j = 0; j < k; j++) {
    const level = j * step < n ? spectrum[j * step] / 255 : 0;
    const held = nowMs < peaks.heldUntil[j];
    const fallen = held ? peaks.levels[j] : Math.max(0, peaks.levels[j] - peakFallPerSecond * elapsed);
    if (level >= fallen) {
      peaks.levels[j] = level;
      peaks.heldUntil[j] = nowMs + peakHoldMs;
    } else {
      peaks.levels[j] = fallen;
    }
  }
}

export function drawWaveform(
  ctx: Ctx2D,
  spectrum: Spectrum,
  width: number,
  height: number,
  nowMs: number,
  peaks: WaveformPeaks = sharedPeaks,
): void {
  const n = spectrum.length;
  const k = Math.min(n, peaks.levels.length);
  if (k === 0) return;
  const step = Math.floor(n / k);
  const mid = height / 2;
  const reach = Math.max(0, mid - 2); // room left for the peak markers
  const dx = k > 1 ? width / (k - 1) : width;
  updateWaveformPeaks(peaks, spectrum, nowMs);

  const gradient = ctx.createLinearGradient(0, 0, width, 0);
  gradient.addColorStop(0, "hsla(15, 100%, 55%, 0.85)");
  gradient.addColorStop(0.5, "hsla(35, 100%, 58%, 0.85)");
  gradient.addColorStop(1, "hsla(50, 100%, 60%, 0.85)");
  ctx.fillStyle = gradient;
  ctx.beginPath();
  ctx.moveTo(0, mid);
  for (let j = 0; j < k; j++) ctx.lineTo(j * dx, mid - (spectrum[j * step] / 255) * reach);
  for (let j = k - 1; j >= 0; j--) ctx.lineTo(j * dx, mid + (spectrum[j * step] / 255) * reach);
  ctx.closePath();
  ctx.fill();

  horizontalLine(ctx, width, height, 1, "rgba(255, 214, 150, 0.35)");

  ctx.fillStyle = "rgba(255, 236, 200, 0.9)";
  const markerWidth = Math.max(1, Math.min(dx * 0.6, 6));
  for (let j = 0; j < k; j++) {
    const level = peaks.levels[j];
    if (level <= 0) continue;
    const x = j * dx - markerWidth / 2;
    const offset = level * reach;
    ctx.fillRect(x, mid - offset - 1.5, markerWidth, 1.5);
    ctx.fillRect(x, mid + offset, markerWidth, 1.5);
  }
}

// ---- the Visualizer frame -------------------------------------------------------------

/**
 * One frame of a Visualizer. `spectrum` is what getFrequencyData gave this
 * frame (the caller asks only while playing); any unknown style draws bars.
 */
export function drawVisualizer(
  ctx: Ctx2D,
  style: string,
  spectrum: Spectrum | null,
  width: number,
  height: number,
  isPlaying: boolean,
  nowMs: number,
  peaks?: WaveformPeaks,
): void {
  ctx.clearRect(0, 0, width, height);
  if (!isPlaying) return drawIdleLine(ctx, width, height);
  if (!spectrum) return drawPulseLine(ctx, width, height, nowMs);
  switch (style) {
    case "smooth":
      return drawSmooth(ctx, spectrum, width, height);
    case "circles":
      return drawCircles(ctx, spectrum, width, height);
    case "waveform":
      return drawWaveform(ctx, spectrum, width, height, nowMs, peaks);
    default:
      return drawBars(ctx, spectrum, width, height);
  }
}

// ---- the mini player's bars ---------------------------------------------------------------

function allZero(spectrum: Spectrum): boolean {
  for (let i = 0; i < spectrum.length; i++) if (spectrum[i] !== 0) return false;
  return true;
}

/** Whether the mini bars show only their idle line for this state. */
export function miniBarsIdle(spectrum: Spectrum | null, isPlaying: boolean): boolean {
  return !isPlaying || !spectrum || allZero(spectrum);
}

export function drawMiniBars(
  ctx: Ctx2D,
  spectrum: Spectrum | null,
  width: number,
  height: number,
  isPlaying: boolean,
): void {
  ctx.clearRect(0, 0, width, height);
  if (!spectrum || miniBarsIdle(spectrum, isPlaying)) {
    horizontalLine(ctx, width, height, 1, miniIdleLineColor);
    return;
  }
  const n = spectrum.length;
  const gradients = barGradients(ctx, miniBarColors(n));
  const s = width / n;
  const b = Math.max(0.5, s - 1);
  for (let i = 0; i < n; i++) {
    const h = Math.max(1, (spectrum[i] / 255) * height);
    const top = height - h;
    const x = i * s;
    ctx.beginPath();
    ctx.moveTo(x + 1, top);
    ctx.lineTo(x + b - 1, top);
    ctx.arcTo(x + b, top, x + b, top + 1, 1);
    ctx.lineTo(x + b, height);
    ctx.lineTo(x, height);
    ctx.lineTo(x, top + 1);
    ctx.arcTo(x, top, x + 1, top, 1);
    ctx.closePath();
    fillSpan(ctx, gradients[i], top, height);
  }
}
