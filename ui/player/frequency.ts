// ---------------------------------------------------------------------------
// Spectrum helpers: the synthetic spectrum shown when no analyser exists, and
// the FrequencyFrame text that carries a spectrum to the mini player.
// ---------------------------------------------------------------------------

export const spectrumSize = 128;

/** Writes the fallback animation for time t (seconds, with fraction) into buf. */
export function writeFallbackSpectrum(buf: Uint8Array, t: number): Uint8Array {
  const n = buf.length;
  for (let i = 0; i < n; i++) {
    const r = i / n;
    const a = Math.sin(2 * t + 6 * r) * 0.4;
    const b = Math.sin(3 * t + 4 * r) * 0.3;
    const c = Math.sin(1.5 * t + 8 * r) * 0.2;
    const d = Math.sin((17 * i + 100 * t) % 360) * 0.15;
    const u = (a + b + c + d) * 0.5 + 0.5;
    const w = 1 - Math.abs(r - 0.5) * 0.3;
    // Uint8Array stores drop the fraction; clamp first so nothing wraps.
    buf[i] = Math.min(255, Math.max(0, (u * 180 + 40) * w));
  }
  return buf;
}

/** The compact JSON list of the buffer's values: "[0,12,255,…]". */
export function encodeFrame(buf: ArrayLike<number>): string {
  let text = "[";
  for (let i = 0; i < buf.length; i++) {
    text += i === 0 ? String(buf[i]) : "," + buf[i];
  }
  return text + "]";
}

/** The values of a FrequencyFrame text, or null when it is not a list of numbers. */
export function decodeFrame(text: unknown): number[] | null {
  if (typeof text !== "string") return null;
  let list: unknown;
  try {
    list = JSON.parse(text);
  } catch {
    return null;
  }
  if (!Array.isArray(list)) return null;
  for (const v of list) if (typeof v !== "number") return null;
  return list as number[];
}
