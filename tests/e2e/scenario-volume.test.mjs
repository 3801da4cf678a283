// Volume and mute from the player bar reach the audio element; the volume is
// remembered under "ilvo_volume" across a quit from the tray and a new start,
// across the end of a desktop session (SIGTERM) right after a change, and
// across a player killed outright a few seconds after one.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { sleep, useSession } from "./harness.mjs";
import { clickTestId, launchPlayer, radioState, testIdText, useStation, waitForRadio } from "./station.mjs";
import { chooseMenuItem, trayIcon, trayPanel } from "./traywindows.mjs";

const percent = (v) => `${Math.round(v * 100)}%`;

describe("scenario: volume and mute", () => {
  const session = useSession({ tray: true });
  useStation(session);
  let player;
  let page;
  let chosen;

  // Moves the player bar's slider as a drag would, and waits for the store.
  const slideVolumeTo = async (volume) => {
    await page.evaluate((value) => {
      const slider = document.querySelector('[data-testid="player-volume"]');
      slider.value = String(value);
      slider.dispatchEvent(new Event("input", { bubbles: true }));
    }, volume);
    await waitForRadio(page, (s) => s.volume === volume, "the volume to change");
  };

  before(async () => {
    ({ player, page } = await launchPlayer(session));
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => s.isPlaying, "the store to reach playing");
  });

  it("the slider sets the element's volume, the shown percentage and the stored value", async () => {
    assert.equal((await radioState(page)).element.volume, 0.7, "a first start plays at 0.7");
    // A real click at a third of the slider's width.
    const slider = await page.$('[data-testid="player-volume"]');
    const box = await slider.boundingBox();
    await page.mouse.click(box.x + box.width * 0.3, box.y + box.height / 2);
    const state = await waitForRadio(page, (s) => Math.abs(s.volume - 0.7) > 0.1, "the volume to change");
    chosen = state.volume;
    assert.ok(chosen > 0.1 && chosen < 0.5, `volume ${chosen} is not near a third`);
    assert.equal(state.element.volume, chosen);
    assert.equal(await testIdText(page, "player-percent"), percent(chosen));
    assert.equal(await page.evaluate(() => localStorage.getItem("ilvo_volume")), String(chosen));
  });

  it("mute silences the element and unmute brings the same volume back", async () => {
    await clickTestId(page, "player-mute");
    let state = await waitForRadio(page, (s) => s.isMuted, "the store to mute");
    assert.equal(state.element.volume, 0);
    assert.equal(await testIdText(page, "player-percent"), "0%");
    assert.equal(await page.$eval('[data-testid="player-mute"]', (e) => e.dataset.glyph), "muted");
    assert.ok(state.isPlaying, "muting does not stop the stream");

    await clickTestId(page, "player-mute");
    state = await waitForRadio(page, (s) => !s.isMuted, "the store to unmute");
    assert.equal(state.element.volume, chosen);
    assert.equal(await testIdText(page, "player-percent"), percent(chosen));
  });

  it('"ilvo_volume" survives a quit from the tray and a new start', async () => {
    const icon = await trayIcon(session, await trayPanel(session));
    await chooseMenuItem(session, icon, 3); // "Quit"
    const exit = await player.waitForExit(15000);
    assert.equal(exit?.code, 0, player.output);
    await sleep(500);

    ({ player, page } = await launchPlayer(session));
    const state = await waitForRadio(page, (s) => s.element !== null, "the engine to start");
    assert.equal(state.volume, chosen);
    assert.equal(state.element.volume, chosen);
    assert.equal(await testIdText(page, "player-percent"), percent(chosen));
    // And it plays at that volume.
    await clickTestId(page, "player-play");
    const playing = await waitForRadio(page, (s) => s.isPlaying, "the store to reach playing");
    assert.equal(playing.element.volume, chosen);
  });

  it("a volume set just before the session ends (SIGTERM to every process) is there at the next start", async () => {
    await slideVolumeTo(0.9);
    // At logout the session manager ends the whole process group at once,
    // before the engine has written the page's storage.
    process.kill(-player.process.pid, "SIGTERM");
    const exit = await player.waitForExit(15000);
    assert.equal(exit?.code, 0, player.output);
    await sleep(500);

    ({ player, page } = await launchPlayer(session));
    const state = await waitForRadio(page, (s) => s.element !== null, "the engine to start");
    assert.equal(state.volume, 0.9);
  });

  it("a volume set seconds before the player is killed outright (no orderly end) is there at the next start", async () => {
    // Killed, the player writes nothing more: the engine must already have
    // written the page's storage. It otherwise waits at least 5 s.
    await slideVolumeTo(0.4);
    await sleep(3000);
    process.kill(-player.process.pid, "SIGKILL");
    await player.waitForExit(15000);
    await sleep(500);

    ({ player, page } = await launchPlayer(session));
    const state = await waitForRadio(page, (s) => s.element !== null, "the engine to start");
    assert.equal(state.volume, 0.4);
  });
});
