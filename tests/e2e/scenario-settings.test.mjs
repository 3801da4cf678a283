// Settings: "Start with System" writes and removes the login entry, seven taps
// on the version unlock the developer options, "Circles" changes the drawing,
// and the update dialog appears when the station says an update is available.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { before, describe, it } from "node:test";

import { sleep, useSession, waitFor } from "./harness.mjs";
import { clickTestId, launchPlayer, testIdCount, testIdText, useStation, waitForRadio } from "./station.mjs";

// How a drawing of the hero's visualizer covers its canvas: the share of
// painted pixels in its bottom rows (bars stand on the bottom edge; circles sit
// around the middle) and in the whole canvas.
function coverage(page) {
  return page.$eval('[data-testid="hero"] [data-testid="visualizer"]', (canvas) => {
    const { width, height } = canvas;
    const pixels = canvas.getContext("2d").getImageData(0, 0, width, height).data;
    const painted = (y0, y1) => {
      let count = 0;
      for (let y = y0; y < y1; y++) for (let x = 0; x < width; x++) if (pixels[(y * width + x) * 4 + 3] > 0) count++;
      return count / ((y1 - y0) * width);
    };
    return { bottom: painted(height - 4, height), all: painted(0, height) };
  });
}

describe("scenario: settings", () => {
  const session = useSession({ windowManager: true });
  const station = useStation(session);
  let page;

  const autostartDir = () => path.join(session.env.XDG_CONFIG_HOME, "autostart");
  const autostartFiles = () => (existsSync(autostartDir()) ? readdirSync(autostartDir()).filter((f) => f.endsWith(".desktop")) : []);
  const switchOn = () => page.$eval('[data-testid="autostart-switch"]', (e) => e.getAttribute("aria-checked"));

  before(async () => {
    ({ page } = await launchPlayer(session));
    await clickTestId(page, "tab-settings");
  });

  it('"Start with System" writes the login entry and removes it again', async () => {
    assert.equal(await switchOn(), "false");
    assert.deepEqual(autostartFiles(), []);

    await clickTestId(page, "autostart-switch");
    await waitFor(async () => (await switchOn()) === "true", "the switch to turn on", 5000);
    const files = autostartFiles();
    assert.equal(files.length, 1, JSON.stringify(files));
    const entry = readFileSync(path.join(autostartDir(), files[0]), "utf8");
    assert.match(entry, /^\[Desktop Entry\]/m);
    assert.match(entry, /^Exec=.*ilvo-fm.*--hidden/m);

    await clickTestId(page, "autostart-switch");
    await waitFor(async () => (await switchOn()) === "false", "the switch to turn off", 5000);
    assert.deepEqual(autostartFiles(), []);
  });

  it("seven taps on the version unlock the developer options", async () => {
    assert.equal(await testIdCount(page, "dev-options"), 0);
    for (let tap = 1; tap <= 6; tap++) await clickTestId(page, "version-line");
    assert.equal(await testIdCount(page, "dev-options"), 0, "unlocked before the seventh tap");
    await clickTestId(page, "version-line");
    await waitFor(async () => (await testIdCount(page, "dev-options")) === 1, "the developer options", 5000);
    assert.match(await testIdText(page, "version-line"), /Dev mode active/);
    assert.equal(await page.evaluate(() => localStorage.getItem("ilvo_dev_unlocked")), "1");
  });

  it('"Circles" changes the drawing of the playing visualizer', async () => {
    await clickTestId(page, "player-play");
    await waitForRadio(page, (s) => s.isPlaying, "the store to reach playing");
    await clickTestId(page, "tab-home");
    // Bars: the default style stands on the bottom edge.
    const bars = await waitFor(async () => {
      const c = await coverage(page);
      return c.bottom > 0.2 ? c : null;
    }, "bars on the hero's visualizer", 10000, 100);

    await clickTestId(page, "tab-settings");
    await clickTestId(page, "style-option-circles");
    assert.equal(await testIdText(page, "active-style"), "Circles");
    assert.equal(await page.evaluate(() => localStorage.getItem("ilvo_visualizer_style")), "circles");
    await clickTestId(page, "tab-home");
    // The first drawing of circles, however long the tab takes to come up on a busy machine.
    await waitFor(async () => {
      const c = await coverage(page);
      return c.bottom === 0 && c.all > 0.001;
    }, "circles on the hero's visualizer", 10000, 100);
    // Then several frames, none with anything on the bottom edge, yet something drawn.
    for (let frame = 0; frame < 5; frame++) {
      const circles = await coverage(page);
      assert.equal(circles.bottom, 0, `frame ${frame}: ${JSON.stringify({ bars, circles })}`);
      assert.ok(circles.all > 0.001, `frame ${frame}: nothing drawn ${JSON.stringify(circles)}`);
      await sleep(100);
    }
  });

  it("shows the update dialog when the station says an update is available", async () => {
    await clickTestId(page, "tab-settings");
    // Without an update: the version line names the system.
    assert.equal(await testIdText(page, "update-version-line"), "Version 1.0.0 (Linux)");
    assert.equal(await testIdCount(page, "update-dialog"), 0);

    await station.control("update", { on: 1, latest: "1.1.0", feature: "Quieter start" });
    // The check runs each time Settings opens.
    await clickTestId(page, "tab-home");
    await clickTestId(page, "tab-settings");
    await waitFor(async () => (await testIdCount(page, "update-dialog")) === 1, "the update dialog", 10000);
    assert.match(await testIdText(page, "update-latest"), /1\.1\.0/);
    assert.match(await testIdText(page, "update-current"), /1\.0\.0/);
    const features = await page.$$eval('[data-testid="update-feature"]', (els) => els.map((e) => e.textContent));
    assert.ok(features.some((f) => f.includes("Quieter start")), JSON.stringify(features));

    await clickTestId(page, "update-later");
    await waitFor(async () => (await testIdCount(page, "update-dialog")) === 0, "the dialog to close", 5000);

    // "Download Update" hands the station's download address to the system's browser.
    const opened = session.systemBrowser();
    await clickTestId(page, "tab-home");
    await clickTestId(page, "tab-settings");
    await waitFor(async () => (await testIdCount(page, "update-dialog")) === 1, "the update dialog again", 10000);
    await clickTestId(page, "update-download");
    await waitFor(() => opened().length > 0, "the download address in the browser", 10000);
    assert.match(opened()[0], /^http:\/\/127\.0\.0\.1:\d+\/download\/ilvo-fm-1\.1\.0-amd64\.deb$/, opened().join(" "));
  });
});
