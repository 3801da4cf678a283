// The main window's state across a hide and a show. Window managers differ
// here: metacity (and mutter, and xfwm4) take a hidden window's state away,
// openbox keeps it. Either way the window must come back as the listener left
// it: shown, not minimised, maximised if it was.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { MAIN_TITLE, sleep, useSession, waitFor } from "./harness.mjs";

for (const windowManager of ["openbox", "metacity"]) {
  describe(`the main window hidden and shown again under ${windowManager}`, () => {
    const session = useSession({ windowManager, tray: true });
    let page;
    let mainId;

    const visibleMain = async () => (await session.windows(MAIN_TITLE))[0] ?? null;
    const maximized = () => page.evaluate(() => window.__ilvoHost.invoke("shell:is_maximized"));
    const netState = async (id) => (await session.x("xprop", ["-id", id, "_NET_WM_STATE"])).trim();
    // Closed through the window manager it hides (a tray is there); a second
    // launch shows it again.
    const hide = async () => {
      await session.x("wmctrl", ["-c", "Lunvar"]);
      await waitFor(async () => (await visibleMain()) === null, "the main window to hide", 5000);
      await sleep(500); // the window manager's answer to the unmap has come in
    };
    const showAgain = async () => {
      const again = await session.launch([], { debug: false });
      assert.equal((await again.waitForExit(10000))?.code, 0, again.output);
      return waitFor(visibleMain, "the main window to be shown, not minimised", 5000);
    };

    before(async () => {
      const player = await session.launch([]);
      page = await session.page(await session.connect(player), "/index.html");
      mainId = await waitFor(visibleMain, "the main window to map");
    });

    it("minimised and then hidden, it comes back shown and focused", async () => {
      // The title bar's button: the program minimises it, and so marks the
      // window to start minimised should it be mapped again.
      await page.click('[data-testid="titlebar-minimize"]');
      await waitFor(async () => (await visibleMain()) === null, "the window to minimise", 5000);
      await hide();

      mainId = await showAgain();
      assert.doesNotMatch(await netState(mainId), /HIDDEN/);
      await waitFor(async () => (await session.x("xdotool", ["getactivewindow"])).trim() === mainId,
        "the main window to take the focus", 5000);
    });

    it("minimised by its button, restored by the window manager and left on another desktop, it comes back shown", async () => {
      await page.click('[data-testid="titlebar-minimize"]');
      await waitFor(async () => (await visibleMain()) === null, "the window to minimise", 5000);
      await session.x("xdotool", ["windowactivate", mainId]);
      await waitFor(visibleMain, "the window manager to restore it", 5000);
      const here = Number((await session.x("xdotool", ["get_desktop"])).trim());
      await session.x("xdotool", ["set_desktop", String(1 - here)]);
      await waitFor(async () => (await visibleMain()) === null, "the window to stay behind", 5000);

      mainId = await showAgain();
      assert.doesNotMatch(await netState(mainId), /HIDDEN/);
      assert.equal((await session.x("xdotool", ["get_desktop"])).trim(), String(1 - here));
    });

    it("maximised and then hidden, it comes back maximised and restores to its size", async () => {
      const normal = await session.geometry(mainId);
      await page.click('[data-testid="titlebar-maximize"]');
      await waitFor(async () => (await maximized()) && (await session.geometry(mainId)).width > normal.width,
        "the window to maximise", 5000, 150);
      await hide();

      mainId = await showAgain();
      await waitFor(async () => /MAXIMIZED_HORZ.*MAXIMIZED_VERT|MAXIMIZED_VERT.*MAXIMIZED_HORZ/.test(await netState(mainId)),
        "the window to be maximised again", 5000, 150);
      assert.equal(await maximized(), true);

      await page.click('[data-testid="titlebar-maximize"]');
      await waitFor(async () => {
        const g = await session.geometry(mainId);
        return g.width === normal.width && g.height === normal.height && !(await maximized());
      }, "the window to restore to its size", 5000, 150);
    });
  });
}
