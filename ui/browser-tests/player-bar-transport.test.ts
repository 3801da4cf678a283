import { expect, test } from "vitest";
import { fixture, openApp } from "./harness";

const isDisabled = (app: Awaited<ReturnType<typeof openApp>>) =>
  app.page.$eval(app.sel("player-play"), (n) => (n as HTMLButtonElement).disabled);

test("play button: spinner and disabled while loading, pause glyph while playing, spinner but clickable while buffering", async () => {
  const app = await openApp({ audio: "hold" });
  await app.waitText("player-title", "River of Lanterns");
  expect(await app.attr("player-play", "data-glyph")).toBe("play");
  expect(await app.exists("playing-bars")).toBe(false);

  await app.click("player-play");
  await app.waitAttr("player-play", "data-glyph", "loading");
  expect(await isDisabled(app)).toBe(true);

  await app.audioEvent("playing");
  await app.waitAttr("player-play", "data-glyph", "pause");
  expect(await isDisabled(app)).toBe(false);
  expect(await app.page.$$eval(`${app.sel("player-bar")} ${app.sel("playing-bars")} span`, (s) => s.length)).toBe(3);

  await app.audioEvent("waiting");
  await app.waitAttr("player-play", "data-glyph", "loading");
  expect(await isDisabled(app)).toBe(false);
  await app.audioEvent("canplay");
  await app.waitAttr("player-play", "data-glyph", "pause");

  await app.click("player-play");
  await app.waitAttr("player-play", "data-glyph", "play");
});

test("track line: now-playing texts, artwork and listeners; fallbacks before the first answer", async () => {
  const app = await openApp();
  await app.waitText("player-title", "River of Lanterns");
  expect(await app.text("player-artist")).toBe("Mira Talven");
  expect(await app.attr("player-art-image", "src")).toContain("/art/8c1f0e7d2a");
  expect(await app.text("player-live")).toMatch(/^LIVE\s*·\s*12$/);

  const quiet = fixture("now-playing.json");
  quiet.listeners.current = 0;
  quiet.now_playing.song.art = "";
  const none = await openApp({ nowPlaying: quiet });
  await none.waitText("player-title", "River of Lanterns");
  expect(await none.text("player-live")).toBe("LIVE");
  expect(await none.exists("player-listeners")).toBe(false);
  expect(await none.exists("player-art-placeholder")).toBe(true);
});

test("no now-playing answer: station name, tagline, placeholder and no live line", async () => {
  const app = await openApp({ nowPlaying: null });
  // Give the first poll time to fail.
  await new Promise((r) => setTimeout(r, 500));
  expect(await app.text("player-title")).toBe("Ilvo FM");
  expect(await app.text("player-artist")).toBe("Lunvar");
  expect(await app.exists("player-art-placeholder")).toBe(true);
  expect(await app.exists("player-live")).toBe(false);
});
