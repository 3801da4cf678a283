// The desktop's media controls, as a desktop session reaches them: the web
// engine offers the playing page on the session bus (MPRIS), where media keys
// and the desktop's media widget find it.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { useSession, waitFor } from "./harness.mjs";
import { clickTestId, launchPlayer, radioState, useStation, waitForRadio } from "./station.mjs";

const objectPath = "/org/mpris/MediaPlayer2";
const playerInterface = "org.mpris.MediaPlayer2.Player";

describe("media keys and the desktop's media widget", () => {
  const session = useSession({ bus: true });
  const station = useStation(session);
  let page;
  let name;

  const property = (iface, key) =>
    session.bus(name, objectPath, "org.freedesktop.DBus.Properties.Get", `string:${iface}`, `string:${key}`);
  const status = async () => /string "(\w+)"/.exec(await property(playerInterface, "PlaybackStatus"))?.[1];
  const call = (method) => session.bus(name, objectPath, `${playerInterface}.${method}`);
  const streamTs = (request) => Number(new URLSearchParams(request.query).get("ts"));

  before(async () => {
    ({ page } = await launchPlayer(session));
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => s.isPlaying, "the store to reach playing");
    name = await waitFor(async () => {
      const names = await session.bus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames");
      return /"(org\.mpris\.MediaPlayer2\.[^"]+)"/.exec(names)?.[1] ?? null;
    }, "the player on the session bus");
  });

  it("the widget shows the player's name and the track on air", async () => {
    assert.match(await property("org.mpris.MediaPlayer2", "Identity"), /"Ilvo FM"/);
    await waitForRadio(page, (s) => s.nowPlaying?.title, "a track on air");
    // The track may change while we wait: each probe compares with the track on air then.
    let onAir;
    await waitFor(async () => {
      onAir = (await radioState(page)).nowPlaying;
      const metadata = await property(playerInterface, "Metadata");
      return metadata.includes(`"${onAir.title}"`) && metadata.includes(`"${onAir.artist}"`);
    }, "the widget to show the track on air").catch((error) => {
      throw new Error(`${error.message} (last "${onAir?.title}" by "${onAir?.artist}")`);
    });
  });

  it("Pause stops the player, and Play joins the live stream with a new request", async () => {
    await call("Pause");
    await waitForRadio(page, (s) => !s.isPlaying, "the store to stop");
    assert.equal(await status(), "Paused");
    // The player's own control now offers play.
    assert.equal(await page.$eval('[data-testid="player-play"]', (e) => e.dataset.glyph), "play");

    await station.clearStreamRequests();
    const pressedAt = Date.now();
    await call("Play");
    await waitForRadio(page, (s) => s.isPlaying && !s.isLoading, "the store to play again");
    const requests = (await station.streamRequests()).filter((r) => !r.refused);
    assert.equal(requests.length, 1, JSON.stringify(requests));
    assert.ok(streamTs(requests[0]) >= pressedAt - 1000, JSON.stringify(requests));
    await waitFor(async () => (await status()) === "Playing", "the widget to show playing");
  });

  it("Stop ends playback the way the player's own pause does, dropping the stream", async () => {
    await call("Stop");
    // An emptied source reads back as the page's own address.
    await waitForRadio(page, (s) => !s.isPlaying && !s.element.src.includes("?ts="), "the player to stop and let go of the stream");
    assert.equal(await page.$eval('[data-testid="player-play"]', (e) => e.dataset.glyph), "play");
  });
});
