import { expect, test } from "vitest";
import { openApp } from "./harness";

test("in the narrowest window the transport stays between the track and the volume, and the speaker takes its clicks", async () => {
  const app = await openApp({ viewport: { width: 800, height: 600 } });
  await app.waitText("player-percent", "70%");
  const layout = await app.page.evaluate(() => {
    const box = (sel: string) => document.querySelector(sel)!.getBoundingClientRect();
    const speaker = box('[data-testid="player-mute"]');
    const hit = document.elementFromPoint(speaker.x + speaker.width / 2, speaker.y + speaker.height / 2);
    const visualizers = [...document.querySelectorAll(".pb-transport canvas")].map((c) => c.getBoundingClientRect());
    return {
      trackRight: box(".pb-track").right,
      volumeLeft: box(".pb-volume").left,
      visualizers: visualizers.map((r) => ({ left: r.left, right: r.right, width: r.width })),
      speakerHit: hit?.closest('[data-testid="player-mute"]') !== null,
    };
  });
  expect(layout.speakerHit).toBe(true);
  expect(layout.visualizers).toHaveLength(2);
  for (const v of layout.visualizers) {
    expect(v.width).toBeGreaterThan(0);
    expect(v.left).toBeGreaterThanOrEqual(layout.trackRight);
    expect(v.right).toBeLessThanOrEqual(layout.volumeLeft);
  }
});
