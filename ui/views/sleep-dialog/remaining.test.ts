import { expect, test } from "vitest";
import { clampMinutes, formatRemaining } from "./remaining";

test.each([
  [3725, "1h 2m 5s"],
  [3600, "1h 0m 0s"],
  [7199, "1h 59m 59s"],
  [65, "1m 5s"],
  [60, "1m 0s"],
  [59, "59s"],
  [9, "9s"],
  [0, "0s"],
  [10800, "3h 0m 0s"],
])("%i seconds read %s", (s, text) => {
  expect(formatRemaining(s)).toBe(text);
});

test.each([
  [0, 1],
  [-5, 1],
  [1, 1],
  [180, 180],
  [181, 180],
  [42.6, 43],
  [Number.NaN, 30],
])("slider value %d gives %i minutes", (v, m) => {
  expect(clampMinutes(v)).toBe(m);
});
