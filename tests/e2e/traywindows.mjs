// Helpers for the tray and mini-player tests: the player's icon in the real
// XEmbed tray (Debian's trayer), its menu, and the X properties of a window.

import { sleep, waitFor } from "./harness.mjs";

export const MINI_TITLE = "Ilvo FM — Mini Player";

// The tray panel's window id (the harness starts trayer with `tray: true`).
export async function trayPanel(session) {
  return waitFor(async () => {
    const tree = await session.x("xwininfo", ["-root", "-tree"]);
    return /^\s*(0x[0-9a-f]+) "panel": \("panel" "trayer"\)/m.exec(tree)?.[1] ?? null;
  }, "the tray panel");
}

// The player's icon embedded in the panel: its window id and centre on screen.
export async function trayIcon(session, panelId) {
  return waitFor(async () => {
    const tree = await session.x("xwininfo", ["-tree", "-id", panelId]);
    // e.g.  0x400006 "Ilvo FM": ("ilvo-fm" "Ilvo FM")  22x30+0+0  +1257+1
    const line = /^\s*(0x[0-9a-f]+) "[^"]*":.*?\s(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+)\s*$/m.exec(tree);
    if (!line) return null;
    const [, id, w, h, x, y] = line;
    return { id, x: Number(x) + Math.floor(w / 2), y: Number(y) + Math.floor(h / 2) };
  }, "the player's icon in the tray");
}

// Clicks the icon: `button` 1 left, 2 middle, 3 right; `count` 2 for a double click.
export async function clickIcon(session, icon, button, count = 1) {
  await session.x("xdotool", [
    "mousemove", String(icon.x), String(icon.y),
    "click", "--repeat", String(count), "--delay", "80", String(button),
  ]);
}

// The open tray menu's window id (a small override-redirect popup), or null.
export async function openMenu(session) {
  const tree = await session.x("xwininfo", ["-root", "-tree"]);
  for (const match of tree.matchAll(/^\s{5}(0x[0-9a-f]+) "[^"]*": \([^)]*\)\s+(\d+)x(\d+)/gm)) {
    const [, id, w, h] = match;
    if (Number(w) < 100 || Number(w) > 400 || Number(h) < 40 || Number(h) > 200) continue;
    const info = await session.x("xwininfo", ["-id", id]);
    if (/Map State:\s+IsViewable/.test(info) && /Override Redirect State:\s+yes/.test(info)) return id;
  }
  return null;
}

// Opens the menu with the right button and picks the item at `position`
// (1 "Show Ilvo FM", 2 "Mini Player", 3 "Quit") with the keyboard.
export async function chooseMenuItem(session, icon, position) {
  // Two clicks of one button inside the double-click interval count as a double
  // click (which shows the main window instead of the menu), so let any earlier
  // click of the test age past it first.
  await sleep(800);
  await clickIcon(session, icon, 3);
  await waitFor(() => openMenu(session), "the tray menu to open", 5000);
  const keys = Array(position).fill("Down");
  await session.x("xdotool", ["key", "--delay", "60", ...keys, "Return"]);
}

// The window's net-wm state and type atoms, as one text.
export async function windowHints(session, id) {
  return session.x("xprop", ["-id", id, "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE"]);
}
