import { expect, test } from "vitest";
import { hosts, openApp, type App } from "./harness";

const track = {
  title: "River of Lanterns",
  artist: "Mira Talven",
  album: "Evening Valley",
  artUrl: `${hosts.radioServer}/api/station/ilvo-fm/art/8c1f0e7d2a.jpg`,
  isLive: false,
  listeners: 12,
  stationName: "Ilvo FM",
};

const snapshot = (over: Record<string, unknown> = {}) =>
  JSON.stringify({ isPlaying: false, isLoading: false, isBuffering: false, volume: 0.7, isMuted: false, nowPlaying: track, ...over });

// A 1 px line at y = 13 of the 26 px surface covers half of rows 12 and 13.
const IDLE_LINE = [12, 13];

/** Rows of the mini visualizer that hold any drawn pixel. */
async function drawnRows(app: App): Promise<number[]> {
  // Two frames, so the drawing has caught up with the last change.
  await app.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return app.page.$eval(app.sel("mini-visualizer"), (c) => {
    const canvas = c as HTMLCanvasElement;
    const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
    const rows: number[] = [];
    for (let y = 0; y < canvas.height; y++) {
      for (let x = 0; x < canvas.width; x++) {
        if (data[(y * canvas.width + x) * 4 + 3] > 0) {
          rows.push(y);
          break;
        }
      }
    }
    return rows;
  });
}

test("before any state: station name, tagline, station icon, play glyph, idle line; it asks for the state", async () => {
  const app = await openApp({ hash: "#/mini" });
  await app.page.waitForSelector(app.sel("mini-player"));
  expect(await app.text("mini-title")).toBe("Ilvo FM");
  expect(await app.text("mini-artist")).toBe("Lunvar");
  expect(await app.exists("mini-art-placeholder")).toBe(true);
  expect(await app.attr("mini-play", "data-glyph")).toBe("play");
  expect(await app.page.$eval(".mini-live-label", (n) => (n as HTMLElement).innerText)).toBe("LIVE");
  expect(await drawnRows(app)).toEqual(IDLE_LINE);
  // The window is translucent: nothing but the panel may be painted.
  const grounds = await app.page.evaluate(() =>
    [document.documentElement, document.body, document.getElementById("root")!].map((n) => getComputedStyle(n).backgroundColor),
  );
  expect(grounds).toEqual(["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"]);
  await app.until(() => (window as any).__hostCalls.some((c: any) => c.cmd === "request_radio_state"));
  expect(await app.listenerCount("radio-state")).toBe(1);
  expect(await app.listenerCount("radio-freq-data")).toBe(1);
  // The mini window neither starts an engine nor loads the configuration.
  expect((await app.calls("fetch_json")).length).toBe(0);
  await app.shot("mini-idle", { transparent: true });
});

test("snapshots drive texts, artwork and the play glyph; malformed ones are dropped", async () => {
  const app = await openApp({ hash: "#/mini" });
  await app.until(() => (window as any).__hostCalls.some((c: any) => c.cmd === "request_radio_state"));

  await app.emit("radio-state", snapshot());
  await app.waitText("mini-title", "River of Lanterns");
  expect(await app.text("mini-artist")).toBe("Mira Talven");
  expect(await app.attr("mini-art-image", "src")).toBe(track.artUrl);

  await app.emit("radio-state", snapshot({ isLoading: true }));
  await app.waitAttr("mini-play", "data-glyph", "loading");
  expect(await app.page.$eval(app.sel("mini-play"), (n) => (n as HTMLButtonElement).disabled)).toBe(true);

  await app.emit("radio-state", snapshot({ isPlaying: true }));
  await app.waitAttr("mini-play", "data-glyph", "pause");

  await app.emit("radio-state", snapshot({ isPlaying: true, isBuffering: true }));
  await app.waitAttr("mini-play", "data-glyph", "loading");
  expect(await app.page.$eval(app.sel("mini-play"), (n) => (n as HTMLButtonElement).disabled)).toBe(false);

  await app.emit("radio-state", "{not json");
  await app.emit("radio-state", snapshot({ isPlaying: true, nowPlaying: { ...track, artUrl: "" } }));
  await app.waitAttr("mini-play", "data-glyph", "pause");
  expect(await app.exists("mini-art-placeholder")).toBe(true);
  expect(await app.text("mini-title")).toBe("River of Lanterns");
});

test("spectra draw bars while playing; all zeros or stopped draw the idle line", async () => {
  const app = await openApp({ hash: "#/mini" });
  await app.until(() => (window as any).__hostCalls.some((c: any) => c.cmd === "request_radio_state"));
  await app.emit("radio-state", snapshot({ isPlaying: true }));
  await app.waitAttr("mini-play", "data-glyph", "pause");

  const loud = JSON.stringify(Array.from({ length: 128 }, (_, i) => 255 - i));
  await app.emit("radio-freq-data", loud);
  const rows = await drawnRows(app);
  expect(rows[0]).toBeLessThan(3);
  expect(rows.at(-1)).toBe(25);
  await app.shot("mini-playing", { transparent: true });

  await app.emit("radio-freq-data", JSON.stringify(new Array(128).fill(0)));
  expect(await drawnRows(app)).toEqual(IDLE_LINE);

  await app.emit("radio-freq-data", loud);
  await app.emit("radio-state", snapshot({ isPlaying: false }));
  await app.waitAttr("mini-play", "data-glyph", "play");
  expect(await drawnRows(app)).toEqual(IDLE_LINE);

  // Stopped, the line stays as drawn: the page asks for no more frames.
  const asked = await app.page.evaluate(async () => {
    let count = 0;
    const original = window.requestAnimationFrame;
    window.requestAnimationFrame = (callback) => {
      count++;
      return original(callback);
    };
    await new Promise((resolve) => setTimeout(resolve, 300));
    window.requestAnimationFrame = original;
    return count;
  });
  expect(asked).toBe(0);
});

test("play sends togglePlay to the main window; Expand and Close both return to it", async () => {
  const app = await openApp({ hash: "#/mini" });
  await app.page.waitForSelector(app.sel("mini-player"));
  await app.click("mini-play");
  await app.until(() => (window as any).__hostCalls.some((c: any) => c.cmd === "relay_radio_command"));
  expect((await app.calls("relay_radio_command")).map((c) => c.args)).toEqual([{ cmd: "togglePlay" }]);
  // The mini window has no audio of its own.
  expect(await app.page.evaluate(() => (window as any).__fakeAudio.plays)).toBe(0);

  expect(await app.attr("mini-expand", "title")).toBe("Expand");
  expect(await app.attr("mini-close", "title")).toBe("Close");
  await app.click("mini-expand");
  await app.click("mini-close");
  await app.until(() => (window as any).__hostCalls.filter((c: any) => c.cmd === "close_mini_player").length === 2);
  expect(await app.exists("mini-drag")).toBe(true);
  expect(await app.attr("mini-drag", "data-drag-region")).not.toBeNull();
});
