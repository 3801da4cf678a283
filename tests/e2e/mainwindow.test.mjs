// The main window under a real window manager and tray: its size and position,
// its minimum size, and a close that only hides it.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { MAIN_TITLE, sleep, useSession, waitFor } from "./harness.mjs";

describe("the main window", () => {
  const session = useSession({ tray: true });
  let player;
  let page;
  let mainId;

  const visibleMain = async () => {
    const ids = await session.windows(MAIN_TITLE);
    return ids.length ? ids[0] : null;
  };

  before(async () => {
    player = await session.launch([]);
    const browser = await session.connect(player);
    page = await session.page(browser, "/index.html");
    mainId = await waitFor(visibleMain, "the main window to map");
  });

  it("maps centred at 1280 × 800", async () => {
    const geometry = await waitFor(async () => {
      const g = await session.geometry(mainId);
      return g.width === 1280 && g.height === 800 ? g : null;
    }, "a 1280 × 800 client area", 5000);
    const area = await session.workArea();
    const centre = { x: area.x + (area.width - 1280) / 2, y: area.y + (area.height - 800) / 2 };
    assert.ok(Math.abs(geometry.x - centre.x) <= 1 && Math.abs(geometry.y - centre.y) <= 1,
      `${JSON.stringify(geometry)} is not centred in ${JSON.stringify(area)}`);
    assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight]), [1280, 800]);
  });

  it("has the station's small picture as its icon at once, and its sizes up to 256 px soon after its page has loaded", async () => {
    // _NET_WM_ICON holds, for each size in turn, its width, its height and its
    // pixels; the first size is the largest. Only its width and height are read.
    const largest = async () => {
      const text = await session.x("xprop", ["-id", mainId, "-len", "16", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"]);
      const match = /=\s*(\d+),\s*(\d+)/.exec(text);
      return match ? `${match[1]} x ${match[2]}` : `none (${text.trim()})`;
    };
    assert.match(await largest(), /^(32 x 32|256 x 256)$/);
    await waitFor(async () => (await largest()) === "256 x 256", "the full window icon", 10000, 250);
  });

  it("refuses to shrink below 800 × 600 and can grow", async () => {
    await session.x("xdotool", ["windowsize", mainId, "400", "300"]);
    await sleep(500);
    const small = await session.geometry(mainId);
    assert.ok(small.width >= 800 && small.height >= 600, JSON.stringify(small));

    await session.x("xdotool", ["windowsize", mainId, "1500", "900"]);
    await waitFor(async () => (await session.geometry(mainId)).width === 1500, "the window to grow", 5000);
  });

  it("resizes from its edges through the window manager", async () => {
    // Leave room on the right for the drag.
    await session.x("xdotool", ["windowsize", mainId, "1000", "700", "windowmove", mainId, "50", "50"]);
    await waitFor(async () => {
      const g = await session.geometry(mainId);
      return g.x === 50 && g.width === 1000;
    }, "the window to move", 5000);
    const start = await session.geometry(mainId);
    // Press inside the band along the right edge and drag outwards, step by step
    // until the window manager has taken the drag over (it may be slow to start).
    let x = start.x + start.width - 2;
    const y = start.y + Math.round(start.height / 2);
    await session.x("xdotool", ["mousemove", String(x), String(y), "sleep", "0.2", "mousedown", "1"]);
    try {
      await waitFor(async () => {
        x += 10;
        await session.x("xdotool", ["mousemove", String(x), String(y)]);
        return (await session.geometry(mainId)).width >= start.width + 40;
      }, "the window to follow the drag", 15000, 150);
    } finally {
      await session.x("xdotool", ["mouseup", "1"]);
    }
  });

  it("moves when a drag region of the page is dragged", async () => {
    await page.evaluate(() => {
      const bar = document.createElement("div");
      bar.id = "drag-test-bar";
      bar.setAttribute("data-drag-region", "");
      bar.style.cssText = "position:fixed;left:100px;top:100px;width:300px;height:40px;z-index:2147483647";
      document.body.append(bar);
    });
    const start = await session.geometry(mainId);
    let x = start.x + 200;
    let y = start.y + 120;
    await session.x("xdotool", ["mousemove", String(x), String(y), "sleep", "0.2", "mousedown", "1"]);
    try {
      await waitFor(async () => {
        x += 10;
        y += 5;
        await session.x("xdotool", ["mousemove", String(x), String(y)]);
        const g = await session.geometry(mainId);
        return g.x >= start.x + 40 && g.y >= start.y + 20 && g.width === start.width;
      }, "the window to follow the drag", 15000, 150);
    } finally {
      await session.x("xdotool", ["mouseup", "1"]);
      await page.evaluate(() => document.getElementById("drag-test-bar")?.remove());
    }
  });

  it("maximises on a double click on its title bar and restores on the next", async () => {
    const start = await session.geometry(mainId);
    const doubleClickBar = async () => {
      const g = await session.geometry(mainId);
      await session.x("xdotool", ["mousemove", String(g.x + 300), String(g.y + 18), "sleep", "0.2",
        "click", "--repeat", "2", "--delay", "120", "1"]);
    };
    // Each time until the host, too, has seen the change: a double click before
    // that would ask for the state the window already has.
    const maximized = () => page.evaluate(() => window.__ilvoHost.invoke("shell:is_maximized"));
    await doubleClickBar();
    await waitFor(async () => {
      const g = await session.geometry(mainId);
      return g.width > start.width && g.height > start.height && (await maximized());
    }, "the window to maximise", 5000, 150);
    // Past the double-click interval: the next press, on the same spot of the
    // page, would otherwise count as the first one's third click.
    await sleep(800);
    await doubleClickBar();
    await waitFor(async () => {
      const g = await session.geometry(mainId);
      return g.width === start.width && g.height === start.height && !(await maximized());
    }, "the window to restore", 5000, 150);
  });

  it("does not zoom the page from the keyboard or the wheel", async () => {
    // Page zoom shows as a device pixel ratio other than the screen's 1.
    assert.equal(await page.evaluate(() => devicePixelRatio), 1);
    const g = await session.geometry(mainId);
    await session.x("xdotool", ["mousemove", String(g.x + 300), String(g.y + 300), "click", "1"]);
    await session.x("xdotool", ["key", "ctrl+plus", "ctrl+equal", "ctrl+minus"]);
    await session.x("xdotool", ["keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl"]);
    await sleep(500);
    assert.equal(await page.evaluate(() => devicePixelRatio), 1);
  });

  it("closing through the window manager hides it while the page runs on", async () => {
    await page.evaluate(() => {
      window.__ticks = 0;
      setInterval(() => (window.__ticks += 1), 50);
    });
    await session.x("wmctrl", ["-c", "Lunvar"]);
    await waitFor(async () => (await visibleMain()) === null, "the main window to hide", 5000);

    const before = await page.evaluate(() => window.__ticks);
    await sleep(1500);
    const later = await page.evaluate(() => window.__ticks);
    assert.ok(later > before, `the page's timer stopped at ${before}`);
    assert.ok(player.running, "closing must not end the process");
  });

  it("a minimised, hidden window comes back visible on a second launch", async () => {
    // Bring it back first (it is hidden from the previous case), then minimise and hide.
    const second = await session.launch([], { debug: false });
    assert.equal((await second.waitForExit(10000))?.code, 0, second.output);
    mainId = await waitFor(visibleMain, "the main window to come back");
    await session.x("xdotool", ["windowminimize", mainId]);
    await waitFor(async () => (await visibleMain()) === null, "the window to minimise", 5000);
    await session.x("wmctrl", ["-c", "Lunvar"]);
    await sleep(300);

    const third = await session.launch([], { debug: false });
    assert.equal((await third.waitForExit(10000))?.code, 0, third.output);
    const id = await waitFor(visibleMain, "the main window to be shown, not minimised");
    const state = await session.x("xprop", ["-id", id, "_NET_WM_STATE"]);
    assert.doesNotMatch(state, /HIDDEN/);
    // ... and it has the focus.
    await waitFor(async () => (await session.x("xdotool", ["getactivewindow"])).trim() === id,
      "the main window to take the focus", 5000);
    // Same page, still counting.
    assert.ok((await page.evaluate(() => window.__ticks)) > 0);
  });

  it("reloads the page when its renderer dies, also when it dies again at once", async () => {
    const browser = page.browser();
    for (const round of [1, 2]) {
      const current = await session.page(browser, "/index.html");
      await current.evaluate(() => {
        window.__beforeCrash = true;
      });
      const renderers = await session.rendererPids(player);
      assert.ok(renderers.length > 0, "no renderer process found");
      for (const pid of renderers) process.kill(pid, "SIGKILL");

      await waitFor(async () => {
        const fresh = await session.page(browser, "/index.html");
        const state = await fresh.evaluate(() => ({ marker: window.__beforeCrash ?? false, title: document.title }));
        return !state.marker && state.title === "Ilvo FM";
      }, `a freshly loaded page after crash ${round}`, 45000);
    }
    assert.ok(player.running, "a renderer crash must not end the player");
  });
});
