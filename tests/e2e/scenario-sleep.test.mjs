// A one-minute sleep timer set from the sidebar's dialog stops the music
// within 61 seconds, and the sidebar's pill goes with it.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { useSession, waitFor } from "./harness.mjs";
import {
  analyserHasSignal,
  clickTestId,
  launchPlayer,
  radioState,
  testIdCount,
  testIdText,
  useStation,
  waitForRadio,
} from "./station.mjs";

describe("scenario: sleep timer", () => {
  const session = useSession({ windowManager: true });
  useStation(session);
  let page;

  before(async () => {
    ({ page } = await launchPlayer(session));
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => s.isPlaying, "the store to reach playing");
  });

  it("a 1-minute timer pauses playback within 61 s and the pill disappears", async () => {
    await clickTestId(page, "control-sleep");
    // The custom slider down to its lowest value with the keyboard.
    await page.focus('[data-testid="sleep-slider"]');
    await page.keyboard.press("Home");
    await waitFor(async () => (await testIdText(page, "sleep-minutes")) === "1", "the slider at 1 minute", 5000);
    // The moment playback stops, noted inside the page on the wall clock that the timer's end
    // is kept on, so that neither a busy machine nor the test's polling moves it.
    await page.evaluate(() => {
      const radio = window.__e2e.radio;
      window.__stoppedAt = null;
      radio.subscribe((state, previous) => {
        if (previous.isPlaying && !state.isPlaying && window.__stoppedAt === null) window.__stoppedAt = Date.now();
      });
    });
    // The timer starts somewhere inside the click: bound it on both sides.
    const clickedAt = Date.now();
    await clickTestId(page, "sleep-set");
    const setAt = Date.now();

    assert.equal(await testIdCount(page, "sleep-dialog"), 0, "the dialog stays open");
    assert.match(await testIdText(page, "sleep-pill"), /^[01]m$/);
    // The timer ends one minute after the click (the page and the test share the wall clock).
    const timer = await page.evaluate(() => window.__e2e.radio.getState().sleepTimer);
    assert.ok(timer.active, JSON.stringify(timer));
    const { endTime } = timer;
    assert.ok(endTime >= clickedAt + 60000 && endTime <= setAt + 60000, JSON.stringify({ clickedAt, endTime, setAt }));

    // Still playing half-way.
    await waitFor(async () => Date.now() - setAt > 30000, "half a minute", 35000, 1000);
    const halfway = await radioState(page);
    assert.ok(halfway.isPlaying, "stopped too early");
    assert.equal(await testIdText(page, "sleep-pill"), "0m");

    const stopped = await waitForRadio(page, (s) => !s.isPlaying, "the timer to stop playback", 40000);
    // It stops at the first one-second tick with less than a whole second left: within the
    // last second before the end, or as late as a tick comes after it.
    const stoppedAt = await page.evaluate(() => window.__stoppedAt);
    const fromEnd = stoppedAt - endTime;
    assert.ok(fromEnd >= -1000 && fromEnd <= 2500, `stopped ${fromEnd} ms from the timer's end`);
    assert.equal(stopped.element.paused, true);
    assert.equal(stopped.sleepTimer.active, false);
    await waitFor(async () => (await testIdCount(page, "sleep-pill")) === 0, "the pill to disappear", 2000);
    assert.equal(await page.$eval('[data-testid="player-play"]', (e) => e.dataset.glyph), "play");
    // The sound itself stops: the audio graph rests, so nothing more is rendered.
    const graphState = () => page.evaluate(() => window.__e2e.radio.getState().audioContext?.state);
    await waitFor(async () => (await graphState()) === "suspended", "the audio graph to rest", 5000, 100);

    // Playing again wakes the graph: sound reaches the analyser once more.
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => s.isPlaying, "the store to reach playing again");
    assert.equal(await graphState(), "running");
    await waitFor(() => analyserHasSignal(page), "a spectrum with signal again", 10000, 100);
  });
});
