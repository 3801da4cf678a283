// Start against the demo station: what is on air, the promotions and the
// title bar, as a user sees them in the first seconds.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { useSession, waitFor } from "./harness.mjs";
import { NOW_PLAYING_URL, launchPlayer, testIdCount, testIdText, useStation } from "./station.mjs";

describe("scenario: start", () => {
  const session = useSession({ windowManager: true, audio: false });
  const station = useStation(session);
  let page;

  before(async () => {
    await station.control("listeners", { count: 37 });
    ({ page } = await launchPlayer(session));
  });

  it("shows the station's current title and artist within one poll", async () => {
    // What the page shows, with the start times of its requests for now playing (on the
    // wall clock, as the station's `played_at`), read in one go.
    const view = () =>
      page.evaluate((url) => {
        const text = (id) => document.querySelector(`[data-testid="${id}"]`)?.innerText ?? null;
        const asked = performance.getEntriesByName(url).map((e) => ({
          at: performance.timeOrigin + e.startTime,
          answered: performance.timeOrigin + e.responseEnd,
        }));
        return {
          title: text("hero-title"),
          artist: text("hero-artist"),
          barTitle: text("player-title"),
          asked,
          origin: performance.timeOrigin,
        };
      }, NOW_PLAYING_URL);
    const shown = await waitFor(async () => {
      const [doc, seen] = await Promise.all([station.nowPlaying(), view()]);
      if (seen.asked.length === 0) return null;
      // The song on air now; or the one before it, if the player's latest request went out
      // before the current song began (`played_at` is in whole seconds, rounded down).
      const songs = [doc.now_playing.song];
      if (seen.asked.at(-1).at < (doc.now_playing.played_at + 1) * 1000) songs.push(doc.song_history[0].song);
      const match = songs.some(
        (song) => seen.title === song.title && seen.artist === song.artist && seen.barTitle === song.title,
      );
      return match ? { ...seen, at: Date.now() } : null;
    }, "the hero to show the station's song", 20000, 200);
    // The first request goes out as the page starts, not at the first poll 15 s later,
    // and its answer is shown.
    const firstAsked = shown.asked[0].at - shown.origin;
    assert.ok(firstAsked < 10000, `first asked ${Math.round(firstAsked)} ms after the page began`);
    const firstAnswer = shown.asked[0].answered;
    assert.ok(shown.at - firstAnswer < 15000, `shown ${shown.at - firstAnswer} ms after the first answer`);
    assert.notEqual(shown.title, "Ilvo FM");
    assert.equal(await testIdText(page, "hero-listeners"), "37 listeners");
    // The cover comes from the station itself.
    const art = await page.evaluate(() => document.querySelector('[data-testid="player-art-image"]')?.src ?? "");
    assert.match(art, /^http:\/\/127\.0\.0\.1:18471\/api\/station\/ilvo-fm\/art\//);
  });

  it("shows the promotions: the marquee of active notices, the carousel and the ads", async () => {
    const marquee = await waitFor(() => testIdText(page, "notices-text"), "the notices marquee", 15000);
    assert.match(marquee, /Valley Nights Live this Friday/);
    assert.match(marquee, /New morning show with Tessa Varn/);
    assert.doesNotMatch(marquee, /fundraiser has ended/, "an inactive notice is shown");

    await waitFor(async () => (await testIdCount(page, "carousel-slide")) > 0, "the carousel", 15000);
    const slideTitles = await page.$$eval('[data-testid="carousel-slide-title"]', (els) => els.map((e) => e.textContent));
    assert.ok(slideTitles.includes("Valley Nights Live"), JSON.stringify(slideTitles));

    await waitFor(async () => (await testIdCount(page, "ad-card")) > 0, "the ads", 15000);
    const adTitles = await page.$$eval('[data-testid="ad-card-title"]', (els) => els.map((e) => e.textContent));
    assert.ok(adTitles.includes("Marlo's Music Shop"), JSON.stringify(adTitles));
    // The banner pictures really loaded from the station's web site.
    const loaded = await waitFor(
      () =>
        page.$$eval('[data-testid="carousel-slide"] img', (imgs) =>
          imgs.some((img) => img.complete && img.naturalWidth > 0 && img.src.includes("/promotion/images/")),
        ),
      "a banner picture to load",
      15000,
    );
    assert.ok(loaded);
  });

  it('labels the title bar "ILVO FM - LINUX"', async () => {
    assert.equal(await testIdText(page, "titlebar-label"), "ILVO FM - LINUX");
    assert.equal(await page.$eval('[data-testid="titlebar-label"]', (e) => getComputedStyle(e).textTransform), "uppercase");
  });
});
