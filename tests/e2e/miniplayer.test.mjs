// The mini player through the host commands, in the real player under a window
// manager: one window however often it is opened, its size and hints, closing it
// by the system or through the host, and its size at a display scale of 2.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { MAIN_TITLE, sleep, useSession, waitFor } from "./harness.mjs";
import { MINI_TITLE, windowHints } from "./traywindows.mjs";

const invoke = (page, command) => page.evaluate((name) => window.__ilvoHost.invoke(name), command);

describe("the mini player", () => {
  const session = useSession({ windowManager: true, audio: false });
  let player;
  let browser;
  let page;

  const visible = async (title) => (await session.windows(title))[0] ?? null;
  const miniPages = () => browser.targets().filter((t) => t.type() === "page" && t.url().endsWith("#/mini"));

  before(async () => {
    player = await session.launch([]);
    browser = await session.connect(player);
    page = await session.page(browser, "/index.html");
    await waitFor(() => visible(MAIN_TITLE), "the main window");
  });

  it("create_mini_player twice in a row leaves one mini window and hides main", async () => {
    const answers = await page.evaluate(() =>
      Promise.all([window.__ilvoHost.invoke("create_mini_player"), window.__ilvoHost.invoke("create_mini_player")]),
    );
    assert.deepEqual(answers, [null, null]);
    const mini = await waitFor(() => visible(MINI_TITLE), "the mini window", 15000);
    await waitFor(async () => (await visible(MAIN_TITLE)) === null, "the main window to hide", 5000);
    await session.page(browser, "/index.html#/mini");
    await sleep(500);
    assert.equal((await session.windows(MINI_TITLE, { visible: false })).length, 1);
    assert.equal(miniPages().length, 1);

    const geometry = await session.geometry(mini);
    assert.deepEqual([geometry.width, geometry.height], [340, 120]);
    const hints = await windowHints(session, mini);
    assert.match(hints, /_NET_WM_STATE_ABOVE/);
    assert.match(hints, /_NET_WM_STATE_SKIP_TASKBAR|_NET_WM_WINDOW_TYPE_UTILITY/);
  });

  it("opening it again only focuses it: main stays visible and no state request is sent", async () => {
    // A second launch brings main back beside the open mini player.
    const second = await session.launch([], { debug: false });
    assert.equal((await second.waitForExit(10000))?.code, 0, second.output);
    await waitFor(() => visible(MAIN_TITLE), "the main window", 5000);
    await page.evaluate(async () => {
      window.__stateRequests = 0;
      await window.__ilvoHost.listen("radio-request-state", () => (window.__stateRequests += 1));
    });

    assert.equal(await invoke(page, "create_mini_player"), null);
    await sleep(1000);
    assert.ok(await visible(MAIN_TITLE), "main was hidden");
    assert.ok(await visible(MINI_TITLE));
    assert.equal((await session.windows(MINI_TITLE, { visible: false })).length, 1);
    assert.equal(await page.evaluate(() => window.__stateRequests), 0);
    // The listener itself works: a state request from the page does arrive.
    await invoke(page, "request_radio_state");
    await waitFor(() => page.evaluate(() => window.__stateRequests === 1), "the page's own state request", 5000);
  });

  it("a mini window the window manager minimised comes back when it is opened again", async () => {
    // It has no taskbar button, so nothing else could bring it back.
    const mini = await visible(MINI_TITLE);
    await session.x("xdotool", ["windowminimize", mini]);
    await waitFor(async () => (await visible(MINI_TITLE)) === null, "the mini window to minimise", 5000);
    assert.equal(await invoke(page, "create_mini_player"), null);
    assert.equal(await waitFor(() => visible(MINI_TITLE), "the mini window to come back", 5000), mini);
  });

  it("the system's close only closes the mini window; main stays hidden", async () => {
    await page.evaluate(() => window.__ilvoHost.invoke("shell:close"));
    await waitFor(async () => (await visible(MAIN_TITLE)) === null, "the main window to hide", 5000);
    assert.ok(await visible(MINI_TITLE));
    await session.x("wmctrl", ["-c", "Mini Player"]);
    await waitFor(async () => (await session.windows(MINI_TITLE, { visible: false })).length === 0,
      "the mini window to go", 5000);
    await waitFor(() => miniPages().length === 0, "the mini page to end", 5000);
    await sleep(300);
    assert.equal(await visible(MAIN_TITLE), null);
    assert.ok(player.running);
  });

  it("close_mini_player without a mini window shows and focuses main and answers null", async () => {
    assert.equal(await invoke(page, "close_mini_player"), null);
    const id = await waitFor(() => visible(MAIN_TITLE), "the main window", 5000);
    await waitFor(async () => (await session.x("xdotool", ["getactivewindow"])).trim() === id,
      "the main window to be active", 5000);
  });

  it("close_mini_player closes an open mini window and brings main back", async () => {
    assert.equal(await invoke(page, "create_mini_player"), null);
    await waitFor(() => visible(MINI_TITLE), "the mini window", 15000);
    assert.equal(await invoke(page, "close_mini_player"), null);
    await waitFor(async () => (await session.windows(MINI_TITLE, { visible: false })).length === 0,
      "the mini window to go", 5000);
    await waitFor(() => visible(MAIN_TITLE), "the main window", 5000);
  });
});

describe("the mini player at a display scale of 2", () => {
  const session = useSession({ windowManager: true, audio: false });

  it("keeps a 340 × 120 logical client area", async () => {
    session.env.QT_SCALE_FACTOR = "2";
    const player = await session.launch([]);
    const browser = await session.connect(player);
    const page = await session.page(browser, "/index.html");
    assert.equal(await invoke(page, "create_mini_player"), null);
    const mini = await session.page(browser, "/index.html#/mini");
    const id = await waitFor(async () => (await session.windows(MINI_TITLE))[0], "the mini window", 15000);
    assert.deepEqual(await mini.evaluate(() => [innerWidth, innerHeight, devicePixelRatio]), [340, 120, 2]);
    const geometry = await session.geometry(id);
    assert.deepEqual([geometry.width, geometry.height], [680, 240]);
  });
});
