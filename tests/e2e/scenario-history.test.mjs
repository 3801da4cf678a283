// The History tab lists the station's recent tracks, numbered, and "Refresh"
// asks the station again at once rather than at the next poll.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { useSession, waitFor } from "./harness.mjs";
import { NOW_PLAYING_URL, clickTestId, launchPlayer, useStation } from "./station.mjs";

describe("scenario: history", () => {
  const session = useSession({ windowManager: true, audio: false });
  const station = useStation(session);
  let page;
  const nowPlayingRequests = [];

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
    page.on("request", (request) => {
      if (request.url() === NOW_PLAYING_URL) nowPlayingRequests.push(Date.now());
    });
  });

  it("lists the station's recent tracks, numbered from 1", async () => {
    await clickTestId(page, "tab-history");
    const listed = await waitFor(async () => {
      const [shown, expected] = await Promise.all([rows(), stationTitles()]);
      return shown.length > 0 && JSON.stringify(shown.map((r) => r.title)) === JSON.stringify(expected) ? shown : null;
    }, "the list to match the station's history", 15000, 250);
    assert.ok(listed.length >= 3, JSON.stringify(listed));
    assert.deepEqual(
      listed.map((r) => r.position),
      listed.map((_, i) => String(i + 1)),
    );
  });

  it('"Refresh" fetches again and shows the new list at once', async () => {
    const before = await rows();
    // The station moves on; the played track becomes the history's first entry.
    const playedTitle = (await station.nowPlaying()).now_playing.song.title;
    await station.control("skip");
    const expected = await stationTitles();
    assert.equal(expected[0], playedTitle);
    assert.notDeepEqual(before.map((r) => r.title), expected);

    const requestsBefore = nowPlayingRequests.length;
    const clickedAt = Date.now();
    await clickTestId(page, "history-refresh");
    await waitFor(() => nowPlayingRequests.length > requestsBefore, "a request to the now-playing service", 3000, 50);
    assert.ok(nowPlayingRequests.at(-1) - clickedAt < 3000);
    const after = await waitFor(async () => {
      const shown = await rows();
      return shown.length && shown[0].title === playedTitle ? shown : null;
    }, "the refreshed list", 3000, 50);
    assert.deepEqual(after.map((r) => r.title), expected);
    assert.deepEqual(after.map((r) => r.position), after.map((_, i) => String(i + 1)));
  });
});
