import { expect, test } from "vitest";
import { openApp } from "./harness";

// The grain tile is drawn at build time; the engine's own noise filter, given
// the look's definition, is the reference it must match.
const noiseDefinition =
  "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='200' height='200'%3E%3Cfilter id='n'%3E%3CfeTurbulence type='fractalNoise' baseFrequency='0.9' numOctaves='4' stitchTiles='stitch'/%3E%3C/filter%3E%3Crect width='100%25' height='100%25' filter='url(%23n)' opacity='0.03'/%3E%3C/svg%3E";

test("the dark theme's grain tile draws what the noise filter draws", async () => {
  const app = await openApp();
  await app.page.waitForSelector(".film-grain");
  const result = await app.page.evaluate(async (reference) => {
    const shipped = getComputedStyle(document.querySelector(".film-grain")!).backgroundImage.replace(/^url\("?|"?\)$/g, "");
    const pixels = async (src: string) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      const canvas = new OffscreenCanvas(200, 200);
      const ctx = canvas.getContext("2d")!;
      ctx.drawImage(image, 0, 0);
      return { size: [image.naturalWidth, image.naturalHeight], data: ctx.getImageData(0, 0, 200, 200).data };
    };
    const [ours, engine] = [await pixels(shipped), await pixels(reference)];
    // Compared as drawn, premultiplied: the faint alpha leaves the straight
    // colours of a pixel all but free.
    const premultiplied = (d: Uint8ClampedArray, i: number) => (i % 4 === 3 ? d[i] : Math.round((d[i] * d[i + 3 - (i % 4)]) / 255));
    let worst = 0;
    let total = 0;
    let maxAlpha = 0;
    for (let i = 0; i < engine.data.length; i++) {
      const d = Math.abs(premultiplied(ours.data, i) - premultiplied(engine.data, i));
      worst = Math.max(worst, d);
      total += d;
      if (i % 4 === 3) maxAlpha = Math.max(maxAlpha, ours.data[i]);
    }
    return { shipped, size: ours.size, worst, mean: total / engine.data.length, maxAlpha };
  }, noiseDefinition);
  expect(result.shipped).toMatch(/\.png$/);
  expect(result.size).toEqual([200, 200]);
  expect(result.maxAlpha).toBeGreaterThan(0);
  expect(result.worst).toBeLessThanOrEqual(1);
  expect(result.mean).toBeLessThan(0.25);
});
