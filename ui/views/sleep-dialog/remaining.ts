/** Time left on the sleep timer, unpadded: "1h 2m 5s", "1m 5s", "9s". */
export function formatRemaining(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const r = s % 60;
  if (h > 0) return `${h}h ${m}m ${r}s`;
  if (m > 0) return `${m}m ${r}s`;
  return `${r}s`;
}

export const QUICK_SETS: ReadonlyArray<{ label: string; minutes: number }> = [
  { label: "5 min", minutes: 5 },
  { label: "15 min", minutes: 15 },
  { label: "30 min", minutes: 30 },
  { label: "45 min", minutes: 45 },
  { label: "1 hour", minutes: 60 },
  { label: "2 hours", minutes: 120 },
];

export const CUSTOM_MIN = 1;
export const CUSTOM_MAX = 180;
export const CUSTOM_START = 30;

/** Slider value to whole minutes within 1 to 180. */
export function clampMinutes(value: number): number {
  if (!Number.isFinite(value)) return CUSTOM_START;
  return Math.min(CUSTOM_MAX, Math.max(CUSTOM_MIN, Math.round(value)));
}
