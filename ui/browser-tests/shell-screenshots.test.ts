import { test } from "vitest";
import { openApp } from "./harness";

// Deliberate pictures of the shell while something happens: playing, a sleep
// timer and do-not-disturb in both themes, and the other title-bar layout.
test.each(["dark", "light"])("main window playing with timer and do-not-disturb, %s theme", async (theme) => {
  const app = await openApp({ storage: { ilvo_theme: theme } });
  await app.waitText("player-title", "River of Lanterns");
  await app.click("player-play");
  await app.waitAttr("player-play", "data-glyph", "pause");
  await app.click("control-sleep");
  await app.click("sleep-quick-30");
  await app.click("control-dnd");
  await app.waitAttr("control-dnd", "aria-pressed", "true");
  await new Promise((r) => setTimeout(r, 400));
  await app.shot(`main-playing-${theme}`);
});

test("title bar on macOS", async () => {
  const app = await openApp({ platform: "darwin" });
  await app.waitText("titlebar-label", "ILVO FM - DARWIN");
  await app.shot("main-titlebar-darwin");
});
