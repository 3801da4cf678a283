// Start against the demo station: what is on air, the promotions and the
// title bar, as a user sees them in the first seconds.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { useSession, waitFor } from "./harness.mjs";
import { launchPlayer, testIdCount, testIdText, useStation } from "./station.mjs";

describe("scenario: start", () => {
  const session = useSession({ windowManager: true, audio: false });
  const station = useStation(session);
  let page;
  let readyAt;

  before(async () => {
    await station.control("listeners", { count: 37 });
    ({ page } = await launchPlayer(session));
    readyAt = Date.now();
  });

  it("shows the station's current title and artist within one poll", async () => {
    // The track may change while we look, so compare with what the station says now.
    const shown = await waitFor(async () => {
      const song = (await station.nowPlaying()).now_playing.song;
      const [title, artist, barTitle] = await Promise.all([
        testIdText(page, "hero-title"),
        testIdText(page, "hero-artist"),
        testIdText(page, "player-title"),
      ]);
      return title === song.title && artist === song.artist && barTitle === song.title ? { title, at: Date.now() } : null;
    }, "the hero to show the station's current song", 20000, 200);
    // The first request goes out at start; the next poll is 15 s later.
    assert.ok(shown.at - readyAt < 15000, "not within one poll of the start");
    assert.notEqual(shown.title, "Ilvo FM");
    assert.equal(await testIdText(page, "hero-listeners"), "37 listeners");
    // The cover comes from the station itself.
    const art = await page.evaluate(() => document.querySelector('[data-testid="player-art-image"]')?.src ?? "");
    assert.match(art, /^http:\/\/127\.0\.0\.1:18471\/api\/station\/ilvo-fm\/art\//);
  });

  it("shows the promotions: the marquee of active notices, the carousel and the ads", async () => {
    const marquee = await waitFor(() => testIdText(page, "notices-marquee"), "the notices marquee", 15000);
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
