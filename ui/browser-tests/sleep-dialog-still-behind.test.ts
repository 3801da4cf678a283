import { expect, test } from "vitest";
import { openApp } from "./harness";

// Under the dialog's blurred backdrop nothing moves: an engine compositing on
// the CPU blurs the whole window again for every change behind it.
test("behind the open sleep-timer dialog the animations rest and the visualizers keep their picture, until it closes", async () => {
  const app = await openApp();
  await app.waitText("player-title", "River of Lanterns");
  await app.click("player-play");
  await app.waitAttr("player-play", "data-glyph", "pause");
  await app.page.evaluate(() => {
    const w = window as unknown as { __draws: number };
    w.__draws = 0;
    const clear = CanvasRenderingContext2D.prototype.clearRect;
    CanvasRenderingContext2D.prototype.clearRect = function (this: CanvasRenderingContext2D, ...args: [number, number, number, number]) {
      w.__draws++;
      return clear.apply(this, args);
    };
  });
  const drawsOver = async (ms: number) => {
    const before = await app.page.evaluate(() => (window as unknown as { __draws: number }).__draws);
    await new Promise((r) => setTimeout(r, ms));
    return (await app.page.evaluate(() => (window as unknown as { __draws: number }).__draws)) - before;
  };
  // The running CSS animations outside the dialog, by the class of what they move.
  const moving = () =>
    app.page.evaluate(() =>
      document
        .getAnimations()
        .filter((a) => a instanceof CSSAnimation && a.playState === "running")
        .map((a) => ((a.effect as KeyframeEffect).target as Element).getAttribute("class") ?? "")
        .filter((cls) => !cls.startsWith("sd-")),
    );

  expect(await drawsOver(300)).toBeGreaterThan(0);
  expect((await moving()).length).toBeGreaterThan(0);

  await app.click("control-sleep");
  await app.page.waitForSelector(app.sel("sleep-dialog"));
  expect(await moving()).toEqual([]);
  expect(await drawsOver(300)).toBe(0);

  await app.page.keyboard.press("Escape");
  await app.waitGone("sleep-dialog");
  expect((await moving()).length).toBeGreaterThan(0);
  expect(await drawsOver(300)).toBeGreaterThan(0);
});
