import { expect, test } from "vitest";
import { fixture, openApp } from "./harness";
import { waitContent } from "./screens";

test("before the first answer the hero shows the station, and the play button follows the stream", async () => {
  const app = await openApp({ nowPlaying: null, audio: "hold", fetchJson: { "/promotion/ads.json": { version: 1 } } });
  await app.page.waitForSelector('[data-testid="hero"]');
  expect(await app.text("hero-title")).toBe("Ilvo FM");
  expect(await app.text("hero-artist")).toBe("Lunvar");
  expect(await app.exists("hero-artwork-placeholder")).toBe(true);
  expect(await app.exists("hero-listeners")).toBe(false);
  expect(await app.exists("hero-album")).toBe(false);
  expect(await app.exists("hero-playing-badge")).toBe(false);
  // No track art, no banners: no carousel; no history: no strip.
  expect(await app.exists("carousel-section")).toBe(false);
  expect(await app.exists("recently-played")).toBe(false);
  // The spectrum keeps its full width; the narrower panel cuts it rather than squeezing it.
  const fit = await app.page.evaluate(() => {
    const panel = document.querySelector(".hero-visualizer")!;
    const canvas = panel.querySelector("canvas")!;
    return { canvas: canvas.getBoundingClientRect().width, panel: panel.getBoundingClientRect().width, clip: getComputedStyle(panel).overflowX };
  });
  expect(fit).toMatchObject({ canvas: 1002, clip: "hidden" });
  expect(fit.panel).toBeLessThan(1000);

  await waitContent(app, "hero-play", "Play Live");
  await app.click("hero-play");
  // Loading: the button waits for the stream.
  await app.until(() => (document.querySelector('[data-testid="hero-play"]') as HTMLButtonElement).disabled);
  await app.audioEvent("playing");
  await waitContent(app, "hero-play", "Pause Stream");
  expect(await app.attr("hero-play", "disabled")).toBeNull();
  await waitContent(app, "hero-playing-badge", "Playing");
});

test("one listener reads \"1 listeners\"; no album line without an album", async () => {
  const doc = fixture("now-playing.json");
  doc.listeners.current = 1;
  doc.now_playing.song.album = "";
  const app = await openApp({ nowPlaying: doc });
  await app.waitText("hero-listeners", "1 listeners");
  expect(await app.exists("hero-album")).toBe(false);
  expect(await app.exists("hero-artwork-image")).toBe(true);
});
