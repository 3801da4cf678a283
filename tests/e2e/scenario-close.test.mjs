// Closing the main window while music plays only hides it: the audio goes on,
// and a second launch shows the window again and exits 0.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { MAIN_TITLE, useSession, waitFor } from "./harness.mjs";
import { clickTestId, launchPlayer, playerSinkInputs, useStation, waitForAudioToAdvance, waitForRadio } from "./station.mjs";

describe("scenario: close the main window", () => {
  const session = useSession({ windowManager: true });
  const station = useStation(session);
  let player;
  let page;

  const visibleMain = async () => (await session.windows(MAIN_TITLE))[0] ?? null;

  // Audio really flows: the element advances and the audio server has the player's stream running.
  const assertPlaying = async () => {
    const later = await waitForAudioToAdvance(page);
    assert.ok(later.isPlaying && !later.element.paused, JSON.stringify(later.element));
    const inputs = await playerSinkInputs(session, player);
    assert.ok(inputs.some((input) => !input.corked), "no uncorked sink input of the player");
  };

  before(async () => {
    ({ player, page } = await launchPlayer(session));
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => s.isPlaying, "the store to reach playing");
  });

  it("the title bar's close hides the window and the music plays on", async () => {
    await station.clearStreamRequests();
    await clickTestId(page, "titlebar-close");
    await waitFor(async () => (await visibleMain()) === null, "the main window to hide", 5000);
    assert.ok(player.running);
    await assertPlaying();
    // Still the same stream: hiding did not restart it.
    assert.equal((await station.streamRequests()).length, 0);
  });

  it("a second launch shows it again and exits 0, the music still playing", async () => {
    const second = await session.launch([], { debug: false });
    const exit = await second.waitForExit(10000);
    assert.equal(exit?.code, 0, second.output);
    await waitFor(visibleMain, "the main window to show", 5000);
    assert.equal((await session.windows(MAIN_TITLE, { visible: false })).length, 1);
    await assertPlaying();
    assert.ok(player.running);
  });
});
