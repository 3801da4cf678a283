// The mini player from the sidebar while music plays: main unmapped, the mini
// window above the others at 340 × 120 with the same title, a live spectrum
// from the hidden main window, its play button driving the main window's
// audio, and "Expand" back to the same, still playing main page.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { MAIN_TITLE, useSession, waitFor } from "./harness.mjs";
import { clickTestId, exposeStores, launchPlayer, radioState, useStation, waitForAudioToAdvance, waitForRadio } from "./station.mjs";
import { MINI_TITLE, windowHints } from "./traywindows.mjs";

describe("scenario: mini player", () => {
  const session = useSession({ windowManager: true });
  useStation(session);
  let browser;
  let page;
  let mini;

  const visible = async (title) => (await session.windows(title))[0] ?? null;

  before(async () => {
    ({ browser, page } = await launchPlayer(session));
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => s.isPlaying && s.nowPlaying !== null, "playing with a known track");
    // Page state that must survive the trip: a tab and a value of the page's own.
    await clickTestId(page, "tab-history");
    await page.evaluate(() => (window.__samePage = "kept"));
  });

  it("the sidebar's button unmaps main and maps the mini window at 340 × 120 above others", async () => {
    await clickTestId(page, "control-mini");
    const id = await waitFor(() => visible(MINI_TITLE), "the mini window to map", 15000);
    await waitFor(async () => (await visible(MAIN_TITLE)) === null, "the main window to unmap", 5000);
    const geometry = await session.geometry(id);
    assert.deepEqual([geometry.width, geometry.height, geometry.mapped], [340, 120, true]);
    assert.match(await windowHints(session, id), /_NET_WM_STATE_ABOVE/);
    const main = (await session.windows(MAIN_TITLE, { visible: false }))[0];
    assert.equal((await session.geometry(main)).mapped, false);
  });

  it("shows the same title within a second of its page loading", async () => {
    mini = await session.page(browser, "/index.html#/mini");
    // Timed inside a fresh load of the mini page, on its own clock: every change of its
    // title and artist lines is noted from the document's start.
    const { identifier } = await mini.evaluateOnNewDocument(() => {
      const lines = (window.__miniLines = []);
      const text = (id) => document.querySelector(`[data-testid="${id}"]`)?.textContent ?? null;
      new MutationObserver(() => {
        const [title, artist] = [text("mini-title"), text("mini-artist")];
        const last = lines.at(-1);
        if (title !== null && (last?.title !== title || last?.artist !== artist)) {
          lines.push({ at: performance.now(), title, artist });
        }
      }).observe(document, { childList: true, subtree: true, characterData: true });
    });
    const onAir = async () => {
      const { title, artist } = (await radioState(page)).nowPlaying;
      return { title, artist };
    };
    const before = await onAir();
    await mini.reload();
    await mini.removeScriptToEvaluateOnNewDocument(identifier);
    // The lines first show the placeholders; the first track shown is the one that counts.
    const shown = await waitFor(
      () => mini.evaluate(() => window.__miniLines.find((l) => l.title !== "Ilvo FM" || l.artist !== "Lunvar")),
      "the mini player to show a track",
      5000,
      50,
    );
    const after = await onAir();
    const loaded = await mini.evaluate(() => performance.getEntriesByType("navigation")[0].domContentLoadedEventEnd);
    // The track may change meanwhile: the main window's title before or after counts.
    assert.ok(
      [before, after].some((song) => song.title === shown.title && song.artist === shown.artist),
      JSON.stringify({ shown, before, after }),
    );
    assert.ok(shown.at - loaded <= 1000, `shown ${Math.round(shown.at - loaded)} ms after the page loaded`);
  });

  it("receives at least 30 spectrum frames a second from the hidden main window", async () => {
    assert.equal(await page.evaluate(() => document.visibilityState), "hidden");
    const counted = await mini.evaluate(async () => {
      let frames = 0;
      let withSignal = 0;
      await window.__ilvoHost.listen("radio-freq-data", (event) => {
        frames += 1;
        const values = JSON.parse(event.payload);
        if (Array.isArray(values) && values.length === 128 && values.some((v) => v > 0)) withSignal += 1;
      });
      const started = performance.now();
      await new Promise((resolve) => setTimeout(resolve, 3000));
      return { frames, withSignal, seconds: (performance.now() - started) / 1000 };
    });
    const rate = counted.frames / counted.seconds;
    assert.ok(rate >= 30, `only ${rate.toFixed(1)} frames/s: ${JSON.stringify(counted)}`);
    assert.ok(counted.withSignal > counted.frames / 2, `frames without signal: ${JSON.stringify(counted)}`);
    // The mini player's own store follows them.
    await exposeStores(mini);
    assert.ok(await mini.evaluate(() => window.__e2e.radio.getState().frequencyData?.some((v) => v > 0)));
  });

  it("its play button pauses and resumes the main window's audio", async () => {
    await clickTestId(mini, "mini-play");
    const paused = await waitForRadio(page, (s) => !s.isPlaying, "the main window to pause");
    assert.equal(paused.element.paused, true);
    await waitFor(async () => (await mini.$eval('[data-testid="mini-play"]', (e) => e.dataset.glyph)) === "play",
      "the mini play button to show play", 5000);

    await clickTestId(mini, "mini-play");
    await waitForRadio(page, (s) => s.isPlaying && !s.element.paused, "the main window to play again");
    await waitFor(async () => (await mini.$eval('[data-testid="mini-play"]', (e) => e.dataset.glyph)) === "pause",
      "the mini play button to show pause", 10000);
  });

  it("Space typed on the mini window pauses and resumes the main window's audio", async () => {
    // Real key events through the X server: the mini window takes the focus when it opens.
    await session.x("xdotool", ["key", "space"]);
    await waitForRadio(page, (s) => !s.isPlaying, "Space to pause the main window");
    await session.x("xdotool", ["key", "space"]);
    await waitForRadio(page, (s) => s.isPlaying, "Space to play the main window again");
  });

  it('"Expand" brings the main window back, still playing, same page state', async () => {
    await clickTestId(mini, "mini-expand", { closesPage: true });
    await waitFor(async () => (await session.windows(MINI_TITLE, { visible: false })).length === 0,
      "the mini window to close", 5000);
    await waitFor(() => visible(MAIN_TITLE), "the main window to map", 5000);
    const state = await waitForAudioToAdvance(page, 0.5);
    assert.ok(state.isPlaying && !state.element.paused);
    assert.equal(await page.evaluate(() => window.__samePage), "kept");
    assert.ok(await page.$('[data-testid="history-view"]'), "the History tab is no longer open");
    assert.equal(await page.evaluate(() => document.visibilityState), "visible");
  });
});
