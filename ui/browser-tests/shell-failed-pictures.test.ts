import { expect, test } from "vitest";
import { fixture, openApp } from "./harness";

// The engine draws a broken-picture mark for artwork that does not load; the
// ground behind the picture shows instead.
test("artwork that does not load is hidden in the hero, the player bar and the history; artwork that loads is shown", async () => {
  const doc = fixture("now-playing.json");
  const current = doc.now_playing.song.art as string;
  const firstPlayed = doc.song_history[0].song.art as string;
  const app = await openApp({ nowPlaying: doc, unreachable: [current, firstPlayed] });
  await app.waitText("player-title", "River of Lanterns");
  const shown = (selector: string) =>
    app.page.waitForFunction(
      (sel: string) => {
        const img = document.querySelector<HTMLImageElement>(sel);
        return img?.getAttribute("src") && (img.complete || img.hasAttribute("data-failed")) ? [img.hasAttribute("data-failed"), getComputedStyle(img).visibility] : null;
      },
      { timeout: 10_000 },
      selector,
    ).then((handle) => handle.jsonValue());
  expect(await shown(app.sel("player-art-image"))).toEqual([true, "hidden"]);
  expect(await shown(app.sel("hero-artwork-image"))).toEqual([true, "hidden"]);
  await app.click("tab-history");
  expect(await shown(".history-row:nth-child(1) .history-row__image")).toEqual([true, "hidden"]);
  expect(await shown(".history-row:nth-child(3) .history-row__image")).toEqual([false, "visible"]);
});
