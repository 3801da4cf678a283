// Faults at the station: the stream cut off mid-play, the now-playing service
// answering 503, and a remote configuration that fails the shape check.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { useSession, waitFor } from "./harness.mjs";
import {
  NOW_PLAYING_URL,
  PROXY,
  RADIO,
  STREAM_ERROR,
  clickTestId,
  launchPlayer,
  radioState,
  testIdText,
  useStation,
  waitForRadio,
} from "./station.mjs";

describe("scenario: faults", () => {
  const session = useSession({ windowManager: true });
  const station = useStation(session);
  let player;
  let page;

  const glyph = () => page.$eval('[data-testid="player-play"]', (e) => e.dataset.glyph);

  before(async () => {
    ({ player, page } = await launchPlayer(session));
    await waitFor(() => page.evaluate(() => window.__e2e.config.getState().loaded), "the remote configuration", 15000);
  });

  it("a stream cut off mid-play gives the stopped state and its message; a later play works", async () => {
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => s.isPlaying, "the store to reach playing");

    // Cut every listener and refuse the web view's own reconnection.
    const cut = await station.control("stream-cut", { refuse: 1 });
    assert.ok(cut.cut >= 1, JSON.stringify(cut));
    const failed = await waitForRadio(page, (s) => s.error !== null, "the stream error", 30000);
    assert.equal(failed.error, STREAM_ERROR);
    assert.equal(failed.isPlaying, false);
    assert.equal(failed.isLoading, false);
    assert.equal(await glyph(), "play");

    await station.control("stream-refuse", { on: 0 });
    await station.clearStreamRequests();
    await clickTestId(page, "player-play");
    const again = await waitForRadio(page, (s) => s.isPlaying, "playing again after the fault");
    assert.equal(again.error, null);
    assert.equal(await glyph(), "pause");
    assert.ok((await station.streamRequests()).some((r) => !r.refused && r.query.includes("ts=")));
  });

  it("a now-playing 503 leaves the last good track in place", async () => {
    const good = (await radioState(page)).nowPlaying;
    assert.ok(good && good.title, "no track known yet");
    await station.control("nowplaying-503", { on: 1 });
    await station.control("skip"); // the station moves on, but the player cannot hear it

    // Ask at once rather than waiting for the poll: the History tab's "Refresh".
    // Only the 503 counts: a poll answered just before the switch may still be on its way.
    const answered = page.waitForResponse((r) => r.url() === NOW_PLAYING_URL && r.status() === 503, {
      timeout: 5000,
    });
    await clickTestId(page, "tab-history");
    await clickTestId(page, "history-refresh");
    await answered;
    await clickTestId(page, "tab-home");
    const state = await radioState(page);
    assert.deepEqual(state.nowPlaying, good);
    assert.ok(state.history.length > 0, "the history was emptied");
    assert.equal(await testIdText(page, "hero-title"), good.title);
    assert.equal(await testIdText(page, "player-title"), good.title);

    // Once the service is back the player follows the station again.
    await station.control("nowplaying-503", { on: 0 });
    const current = (await station.nowPlaying()).now_playing.song.title;
    await clickTestId(page, "tab-history");
    await clickTestId(page, "history-refresh");
    await waitForRadio(page, (s) => s.nowPlaying?.title === current, "the station's new track", 5000);
  });

  it("with the remote configuration the stream comes from the configured server", async () => {
    // The contrast for the next case: a valid remote copy names the radio server.
    assert.equal(await page.evaluate(() => window.__e2e.config.getState().source), "remote");
    const played = (await station.streamRequests()).filter((r) => !r.refused);
    assert.ok(played.length >= 1 && played.every((r) => r.server === "radio"), JSON.stringify(played));
  });

  it("an invalid remote configuration leaves the built-in stream in use", async () => {
    await player.kill();
    await station.control("reset");
    await station.control("config-invalid", { on: 1, mode: "invalid" });
    ({ player, page } = await launchPlayer(session));
    // Wait until the remote answer has been judged.
    await waitFor(() => page.evaluate(() => window.__e2e.config.getState().loaded), "the configuration load", 15000);
    assert.equal(await page.evaluate(() => window.__e2e.config.getState().source), "default");

    await station.clearStreamRequests();
    await clickTestId(page, "player-play");
    const state = await waitForRadio(page, (s) => s.isPlaying, "the store to reach playing");
    assert.ok(state.element.src.startsWith(`${PROXY}/`), state.element.src);
    assert.ok(!state.element.src.startsWith(RADIO));
    const played = (await station.streamRequests()).filter((r) => !r.refused);
    assert.equal(played.length, 1, JSON.stringify(played));
    assert.equal(played[0].server, "proxy");
  });
});
