// The History tab lists the station's recent tracks, numbered, and "Refresh"
// asks the station again at once rather than at the next poll.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { useSession, waitFor } from "./harness.mjs";
import { NOW_PLAYING_URL, clickTestId, launchPlayer, useStation } from "./station.mjs";

// The player asks for now playing every 15 s.
const POLL_MS = 15000;

describe("scenario: history", () => {
  const session = useSession({ windowManager: true, audio: false });
  const station = useStation(session);
  let page;

  const rows = () =>
    page.$$eval('[data-testid="history-row"]', (items) =>
      items.map((row) => ({
        position: row.querySelector('[data-testid="history-position"]').textContent,
        title: row.querySelector('[data-testid="history-title"]').textContent,
      })),
    );
  // The player keeps the first 20 entries of the station's list.
  const stationTitles = async () =>
    (await station.nowPlaying()).song_history.slice(0, 20).map((entry) => entry.song.title);

  before(async () => {
    ({ page } = await launchPlayer(session));
  });

  it("lists the station's recent tracks, numbered from 1", async () => {
    await clickTestId(page, "tab-history");
    // The station may move on just after the player asked; the next poll then brings the
    // list up to date, so the wait is one poll period and a margin.
    const listed = await waitFor(async () => {
      const [shown, expected] = await Promise.all([rows(), stationTitles()]);
      return shown.length > 0 && JSON.stringify(shown.map((r) => r.title)) === JSON.stringify(expected) ? shown : null;
    }, "the list to match the station's history", POLL_MS + 10000, 250);
    assert.ok(listed.length >= 3, JSON.stringify(listed));
    assert.deepEqual(
      listed.map((r) => r.position),
      listed.map((_, i) => String(i + 1)),
    );
  });

  it('"Refresh" fetches again and shows the new list at once', async () => {
    const before = await rows();
    // The station moves on (a skip; a track may also end on its own just before it).
    await station.control("skip");
    const expected = await stationTitles();
    assert.notDeepEqual(before.map((r) => r.title), expected);

    // The click and the requests to the now-playing service, timed inside the page.
    await page.evaluate((url) => {
      const seen = (window.__refresh = { clickedAt: null, requests: [] });
      document.addEventListener(
        "click",
        (event) => {
          if (seen.clickedAt === null && event.target.closest('[data-testid="history-refresh"]')) {
            seen.clickedAt = performance.now();
          }
        },
        true,
      );
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) if (entry.name === url) seen.requests.push(entry.startTime);
      }).observe({ type: "resource" });
    }, NOW_PLAYING_URL);
    await clickTestId(page, "history-refresh");
    const asked = await waitFor(
      () =>
        page.evaluate(() => {
          const { clickedAt, requests } = window.__refresh;
          const after = requests.filter((at) => clickedAt !== null && at >= clickedAt);
          // An object: a request in the click's own task is 0 ms after it.
          return after.length > 0 ? { delay: after[0] - clickedAt } : null;
        }),
      "a request to the now-playing service",
      5000,
      50,
    );
    // At once, not at the next poll.
    assert.ok(asked.delay < 1000, `asked ${Math.round(asked.delay)} ms after the click`);
    const after = await waitFor(async () => {
      const shown = await rows();
      return shown.length && shown[0].title === expected[0] ? shown : null;
    }, "the refreshed list", 5000, 50);
    assert.deepEqual(after.map((r) => r.title), expected);
    assert.deepEqual(after.map((r) => r.position), after.map((_, i) => String(i + 1)));
  });
});
