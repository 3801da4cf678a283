// The tray icon in a real XEmbed tray (trayer): it is there, clicks on it show
// the main window only when doubled, and its menu shows the main window, opens
// the mini player and quits, also while the mini player is open. Without a tray
// the main window is minimised where it would otherwise hide. A panel that
// hosts StatusNotifierItems (KDE's, GNOME's with its extension) gets the icon
// over the session bus, also when it comes up after the player.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";

import { MAIN_TITLE, sleep, useSession, waitFor } from "./harness.mjs";
import { MINI_TITLE, chooseMenuItem, clickIcon, openMenu, trayIcon, trayPanel, windowHints } from "./traywindows.mjs";

describe("the tray", () => {
  const session = useSession({ tray: true, audio: false });
  let player;
  let page;
  let icon;

  const visible = async (title) => (await session.windows(title))[0] ?? null;
  const hideMain = async () => {
    await page.evaluate(() => window.__ilvoHost.invoke("shell:close"));
    await waitFor(async () => (await visible(MAIN_TITLE)) === null, "the main window to hide", 5000);
  };
  const closeMenu = async () => {
    if (await openMenu(session)) await session.x("xdotool", ["key", "Escape"]);
    await waitFor(async () => (await openMenu(session)) === null, "the menu to close", 5000);
  };

  before(async () => {
    const panel = await trayPanel(session);
    player = await session.launch([]);
    const browser = await session.connect(player);
    page = await session.page(browser, "/index.html");
    await waitFor(() => visible(MAIN_TITLE), "the main window");
    icon = await trayIcon(session, panel);
  });

  it("puts its icon into the tray", async () => {
    const geometry = await session.geometry(icon.id);
    assert.ok(geometry.mapped, "the icon is not mapped");
    assert.ok(geometry.width > 0 && geometry.height > 0);
  });

  it("shows the hidden main window on a double click with any button", async () => {
    // The right button's first click opens the menu, which takes the second press.
    for (const button of [1, 2, 3]) {
      await hideMain();
      await clickIcon(session, icon, button, 2);
      await waitFor(() => visible(MAIN_TITLE), `the main window after a double click with button ${button}`, 5000);
      await closeMenu();
    }
  });

  it("does not show it on single clicks; a left click opens the menu", async () => {
    await hideMain();
    await clickIcon(session, icon, 2);
    await sleep(300);
    // The left button's menu waits out the double-click interval, then opens by
    // the icon, not where the pointer has gone meanwhile.
    await clickIcon(session, icon, 1);
    await session.x("xdotool", ["mousemove", "300", "300"]);
    const menu = await waitFor(() => openMenu(session), "the menu after a left click", 5000);
    const at = await session.geometry(menu);
    assert.ok(Math.abs(at.x - icon.x) < 300 && Math.abs(at.y - icon.y) < 300, `menu at ${JSON.stringify(at)}, icon at ${JSON.stringify(icon)}`);
    await closeMenu();
    await clickIcon(session, icon, 3);
    await waitFor(() => openMenu(session), "the menu after a right click", 5000);
    // A second right click after the double-click interval is no double click.
    await sleep(800);
    await clickIcon(session, icon, 3);
    await sleep(800);
    await closeMenu();
    assert.equal(await visible(MAIN_TITLE), null);
  });

  it("\"Show Ilvo FM\" shows and focuses the hidden main window", async () => {
    await chooseMenuItem(session, icon, 1);
    const id = await waitFor(() => visible(MAIN_TITLE), "the main window", 5000);
    await waitFor(async () => (await session.x("xdotool", ["getwindowfocus"])).trim() === String(Number(id)),
      "the main window to take the focus", 5000);
  });

  it("\"Show Ilvo FM\" and a second launch bring a shown main window from behind another to the front", async () => {
    const main = await visible(MAIN_TITLE);
    const cover = session.spawnChild("xmessage", "xmessage", ["-geometry", "1400x900+0+0", "cover"]);
    try {
      const coverId = await waitFor(() => visible("^xmessage$"), "the covering window", 5000);
      const onTop = async () => {
        const text = await session.x("xprop", ["-root", "_NET_CLIENT_LIST_STACKING"]);
        const order = (text.split("#")[1] ?? "").split(",").map((w) => Number(w.trim()));
        return order.indexOf(Number(main)) > order.indexOf(Number(coverId));
      };
      const focused = async () => (await session.x("xdotool", ["getwindowfocus"])).trim() === String(Number(main));
      for (const bringForward of [
        () => chooseMenuItem(session, icon, 1),
        async () => {
          const second = await session.launch([], { debug: false });
          assert.equal((await second.waitForExit(10000))?.code, 0, second.output);
        },
      ]) {
        await session.x("xdotool", ["windowactivate", "--sync", coverId]);
        await waitFor(async () => !(await onTop()), "the cover on top", 5000);
        await bringForward();
        await waitFor(async () => (await onTop()) && (await focused()), "the main window on top, with the focus", 5000);
      }
    } finally {
      await cover.kill();
    }
  });

  // The listener moves to the other virtual desktop; the window stays behind
  // on its own, shown but off the screen.
  const leaveForOtherDesktop = async (title) => {
    const here = Number((await session.x("xdotool", ["get_desktop"])).trim());
    await session.x("xdotool", ["set_desktop", String(1 - here)]);
    await waitFor(async () => (await visible(title)) === null, "the window to stay behind", 5000);
    return String(1 - here);
  };
  const focusedWindow = async () => (await session.x("xdotool", ["getwindowfocus"])).trim();

  it("\"Show Ilvo FM\", a double click and a second launch bring the main window left on another desktop to the one in view", async () => {
    for (const [what, bring] of [
      ["the menu", () => chooseMenuItem(session, icon, 1)],
      ["a double click", () => clickIcon(session, icon, 1, 2)],
      [
        "a second launch",
        async () => {
          const second = await session.launch([], { debug: false });
          assert.equal((await second.waitForExit(10000))?.code, 0, second.output);
        },
      ],
    ]) {
      const desktop = await leaveForOtherDesktop(MAIN_TITLE);
      await bring();
      const main = await waitFor(() => visible(MAIN_TITLE), `the main window after ${what}`, 5000);
      await waitFor(async () => (await focusedWindow()) === String(Number(main)), `the main window to take the focus after ${what}`, 5000);
      assert.equal((await session.x("xdotool", ["get_desktop"])).trim(), desktop);
      await closeMenu();
    }
  });

  it("\"Mini Player\" opens the mini window above the others, out of the taskbar, and hides main", async () => {
    await chooseMenuItem(session, icon, 2);
    const mini = await waitFor(() => visible(MINI_TITLE), "the mini window", 15000);
    await waitFor(async () => (await visible(MAIN_TITLE)) === null, "the main window to hide", 5000);
    const geometry = await session.geometry(mini);
    assert.deepEqual([geometry.width, geometry.height], [340, 120]);
    const hints = await windowHints(session, mini);
    assert.match(hints, /_NET_WM_STATE_ABOVE/);
    assert.match(hints, /_NET_WM_STATE_SKIP_TASKBAR|_NET_WM_WINDOW_TYPE_UTILITY/);
  });

  it("\"Mini Player\" brings the open mini window left on another desktop to the one in view, where it was", async () => {
    // Moved by the listener first: the window manager would place it anew.
    await session.x("xdotool", ["windowmove", "--sync", await visible(MINI_TITLE), "600", "400"]);
    const before = await session.geometry(await visible(MINI_TITLE));
    const desktop = await leaveForOtherDesktop(MINI_TITLE);
    await chooseMenuItem(session, icon, 2);
    const mini = await waitFor(() => visible(MINI_TITLE), "the mini window", 5000);
    assert.equal((await session.x("xdotool", ["get_desktop"])).trim(), desktop);
    assert.equal(await visible(MAIN_TITLE), null);
    const after = await session.geometry(mini);
    assert.deepEqual([after.x, after.y], [before.x, before.y]);
  });

  it("\"Quit\" ends the process with exit code 0 while the mini window is open", async () => {
    assert.ok(await visible(MINI_TITLE));
    await chooseMenuItem(session, icon, 3);
    const exit = await player.waitForExit(15000);
    assert.deepEqual(exit && { code: exit.code, signal: exit.signal }, { code: 0, signal: null }, player.output);
  });
});

describe("without a system tray", () => {
  const session = useSession({ windowManager: true, audio: false });
  let player;
  let page;
  let id;

  const minimised = async () => /_NET_WM_STATE_HIDDEN/.test(await session.x("xprop", ["-id", id, "_NET_WM_STATE"]));
  // A second launch brings the minimised main window back.
  const bringMainBack = async () => {
    const second = await session.launch([], { debug: false });
    assert.equal((await second.waitForExit(10000))?.code, 0, second.output);
    await waitFor(async () => !(await minimised()), "the main window to come back", 5000);
  };

  it("closing the main window minimises it instead of hiding it", async () => {
    player = await session.launch([]);
    page = await session.page(await session.connect(player), "/index.html");
    id = await waitFor(async () => (await session.windows(MAIN_TITLE))[0], "the main window");
    await session.x("wmctrl", ["-c", "Lunvar"]);
    await waitFor(minimised, "the main window to be minimised", 5000);
    // Still a managed window the user can bring back from the window list.
    assert.match(await session.x("wmctrl", ["-l"]), /Lunvar/);
    assert.ok(player.running);
  });

  it("the mini player minimises the main window too, which outlives the mini window's close", async () => {
    await bringMainBack();
    await page.evaluate(() => window.__ilvoHost.invoke("create_mini_player"));
    await waitFor(async () => (await session.windows(MINI_TITLE))[0], "the mini window", 15000);
    await waitFor(minimised, "the main window to be minimised", 5000);
    await session.x("wmctrl", ["-c", "Mini Player"]);
    await waitFor(async () => (await session.windows(MINI_TITLE, { visible: false })).length === 0,
      "the mini window to go", 5000);
    // Nothing could bring back a hidden main window here; a minimised one is in the window list.
    assert.match(await session.x("wmctrl", ["-l"]), /Lunvar/);
    assert.ok(player.running);
  });

  // With no Quit in reach, the window list's "Close" or the dock's "Quit" on the
  // minimised window is how a listener ends the player.
  it("a close asked for the minimised main window ends the player; the page's × twice only minimises", async () => {
    await bringMainBack();
    await page.evaluate(() => Promise.all([window.__ilvoHost.invoke("shell:close"), window.__ilvoHost.invoke("shell:close")]));
    await waitFor(minimised, "the main window to be minimised", 5000);
    await sleep(500);
    assert.ok(player.running, "the page's own close must not end the player");
    await session.x("wmctrl", ["-i", "-c", id]);
    const exit = await player.waitForExit(15000);
    assert.deepEqual(exit && { code: exit.code, signal: exit.signal }, { code: 0, signal: null }, player.output);
  });

  it("a tray that turns up later (a start at login) gets the icon, and closing hides again", async () => {
    player = await session.launch([], { debug: false });
    id = await waitFor(async () => (await session.windows(MAIN_TITLE))[0], "the main window");
    await session.startTray();
    await trayIcon(session, await trayPanel(session));
    await session.x("wmctrl", ["-c", "Lunvar"]);
    await waitFor(async () => !/Lunvar/.test(await session.x("wmctrl", ["-l"])), "the main window to hide", 5000);
    assert.ok(player.running);
  });
});

describe("on a StatusNotifierItem host that comes up after the player", () => {
  const session = useSession({ windowManager: true, bus: true, audio: false });
  const watcher = ["org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher"];
  const watcherProperty = (name) =>
    session.bus(...watcher, "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher", `string:${name}`);
  let player;

  it("gets the icon once the host is there, and a double click on it shows the hidden window", async () => {
    // The desktop's watcher is up, its panel not yet: a start at log-in.
    session.spawnChild("status-notifier-watcher", "status-notifier-watcher", []);
    await waitFor(async () => /boolean true/.test(await session.bus("org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus.NameHasOwner", "string:org.kde.StatusNotifierWatcher")), "the watcher", 15000);
    player = await session.launch(["--hidden"]);
    // The page has loaded, so the player's set-up, tray included, is behind it.
    await session.page(await session.connect(player), "/index.html");
    await sleep(1500);
    session.spawnChild("gtk-sni-tray-standalone", "gtk-sni-tray-standalone", ["--bottom", "--end", "--size", "32"]);

    // The item's bus name, as the watcher lists it (":1.5/StatusNotifierItem" or ":1.5").
    const entry = await waitFor(async () => {
      const text = await watcherProperty("RegisteredStatusNotifierItems");
      return text.match(/string "([^"]+)"/)?.[1] ?? null;
    }, "the player's icon on the host", 15000, 250);
    const [service, itemPath = "/StatusNotifierItem"] = entry.startsWith(":") && entry.includes("/")
      ? [entry.slice(0, entry.indexOf("/")), entry.slice(entry.indexOf("/"))] : [entry];
    const title = await session.bus(service, itemPath, "org.freedesktop.DBus.Properties.Get",
      "string:org.kde.StatusNotifierItem", "string:Title");
    assert.match(title, /Ilvo FM/);

    // A host's double click: two activations.
    for (let i = 0; i < 2; i += 1)
      await session.bus(service, itemPath, "org.kde.StatusNotifierItem.Activate", "int32:1900", "int32:1060");
    await waitFor(async () => (await session.windows(MAIN_TITLE))[0], "the main window to show", 5000);
    assert.ok(player.running);
  });
});
