// Play from the player bar: a fresh stream request at the station, the store
// playing, an uncorked sink input of the player and a live spectrum.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { useSession, waitFor } from "./harness.mjs";
import {
  analyserHasSignal,
  clickTestId,
  launchPlayer,
  playerSinkInputs,
  useStation,
  waitForAudioToAdvance,
  waitForRadio,
} from "./station.mjs";

describe("scenario: play", () => {
  const session = useSession({ windowManager: true });
  const station = useStation(session);
  let player;
  let page;

  before(async () => {
    ({ player, page } = await launchPlayer(session));
    await station.clearStreamRequests();
  });

  const streamTs = (request) => Number(new URLSearchParams(request.query).get("ts"));

  it("the station sees a stream request with a fresh ts and the store reaches playing", async () => {
    const pressedAt = Date.now();
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => s.isPlaying && !s.isLoading && s.error === null, "the store to reach playing");
    assert.equal(await page.$eval('[data-testid="player-play"]', (e) => e.dataset.glyph), "pause");

    const requests = (await station.streamRequests()).filter((r) => !r.refused);
    assert.equal(requests.length, 1, JSON.stringify(requests));
    const ts = streamTs(requests[0]);
    assert.ok(Math.abs(ts - pressedAt) < 10000, `ts ${ts} is not the time of the press (${pressedAt})`);
    // The request goes to the stream the active configuration names.
    const primary = await page.evaluate(() => window.__e2e.config.getState().stream.primary);
    assert.equal(requests[0].path, new URL(primary).pathname);

    // Pause and play again: a new request with a newer ts, never a cached answer.
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => !s.isPlaying && s.element.paused, "the store to pause");
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => s.isPlaying, "the store to play again");
    const again = (await station.streamRequests()).filter((r) => !r.refused);
    assert.equal(again.length, 2, JSON.stringify(again));
    assert.ok(streamTs(again[1]) > ts, JSON.stringify(again));
  });

  it("PulseAudio lists an uncorked sink input of the player", async () => {
    const inputs = await waitFor(async () => {
      const list = await playerSinkInputs(session, player);
      return list.some((input) => !input.corked) ? list : null;
    }, "an uncorked sink input of the player", 15000, 250);
    assert.ok(inputs.length >= 1);
  });

  it("the analyser's spectrum is not all zero", async () => {
    assert.ok(await waitFor(() => analyserHasSignal(page), "a spectrum with signal", 10000, 100));
    // The drawing follows it: the player bar's visualizer is live.
    assert.equal(await page.$eval('[data-testid="player-bar"] [data-testid="visualizer"]', (e) => e.dataset.playing), "true");
  });

  it("Space typed on the shown window pauses and plays again", async () => {
    // Real key events through the X server: the window must hand them to its page.
    await session.x("xdotool", ["key", "space"]);
    await waitForRadio(page, (s) => !s.isPlaying && s.element.paused, "Space to pause");
    await session.x("xdotool", ["key", "space"]);
    await waitForRadio(page, (s) => s.isPlaying, "Space to play again");
  });

  it("stopped and started while the only audio output is gone, it plays into the output that comes back", async () => {
    // A headset unplugged with no other output, the listener pressing pause
    // and play meanwhile, then the headset back: the graph paused without an
    // output never finished its rest, and no later resume would wake it.
    const modules = await session.x("pactl", ["list", "short", "modules"]);
    const sink = /^(\d+)\s+module-null-sink\s.*sink_name=test_null/m.exec(modules);
    assert.ok(sink, modules);
    await session.x("pactl", ["unload-module", sink[1]]);
    const pauseAndPlay = async () => {
      await clickTestId(page, "player-play");
      await waitForRadio(page, (s) => !s.isPlaying && s.element.paused, "the pause");
      await clickTestId(page, "player-play");
      await waitForRadio(page, (s) => s.isPlaying, "playing again");
    };
    await pauseAndPlay();
    await session.x("pactl", ["load-module", "module-null-sink", "sink_name=test_back"]);
    await session.x("pactl", ["set-default-sink", "test_back"]);
    await pauseAndPlay();
    await waitForAudioToAdvance(page, 1);
    const inputs = await playerSinkInputs(session, player);
    assert.ok(inputs.some((input) => !input.corked), JSON.stringify(inputs.map((i) => i.text)));
  });
});
