import { expect, test } from "vitest";
import { openApp, type App } from "./harness";
import { answerUpdateCheck, openTab } from "./screens";

const glyph = (app: App) => app.attr("player-play", "data-glyph");

const update = {
  status: "success",
  data: { update_available: true, current_version: "1.0.0", latest_version: "1.2.0", download_url: "https://downloads.example/x.exe" },
};

test("Space plays and pauses, also after a click on another button, and M mutes; a start under way is left alone", async () => {
  const app = await openApp({ audio: "hold" });
  await app.waitText("player-title", "River of Lanterns");

  await app.page.keyboard.press("Space");
  await app.waitAttr("player-play", "data-glyph", "loading");
  await app.page.keyboard.press("Space"); // the play button is disabled while starting
  await app.audioEvent("playing");
  await app.waitAttr("player-play", "data-glyph", "pause");
  expect(await app.page.evaluate(() => (window as any).__fakeAudio.plays)).toBe(1);

  // A clicked button keeps the focus without showing it: Space must not press it again.
  const speaker = await app.attr("player-mute", "data-glyph");
  await app.click("player-mute");
  await app.waitAttr("player-mute", "data-glyph", "muted");
  await app.page.keyboard.press("Space");
  await app.waitAttr("player-play", "data-glyph", "play");
  await new Promise((r) => setTimeout(r, 150));
  expect(await app.attr("player-mute", "data-glyph")).toBe("muted");

  await app.page.keyboard.press("m");
  await app.waitAttr("player-mute", "data-glyph", speaker);
  await app.page.keyboard.press("m");
  await app.waitAttr("player-mute", "data-glyph", "muted");
  // With a modifier the key is the system's.
  await app.page.keyboard.down("Control");
  await app.page.keyboard.press("m");
  await app.page.keyboard.up("Control");
  await new Promise((r) => setTimeout(r, 150));
  expect(await app.attr("player-mute", "data-glyph")).toBe("muted");
});

test("a control reached with Tab keeps Space for itself", async () => {
  const app = await openApp();
  await app.waitText("player-title", "River of Lanterns");
  await app.page.focus('[data-testid="tab-schedule"]');
  await app.page.keyboard.press("Tab"); // keyboard focus: the ring shows
  expect(await app.page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("tab-history");
  await app.page.keyboard.press("Space");
  await app.waitAttr("tab-history", "aria-current", "page");
  expect(await glyph(app)).toBe("play");
});

test("Escape closes the sleep-timer dialog and answers the update dialog's \"Later\"; player keys rest while a dialog is open", async () => {
  const app = await openApp({ platform: "win32" });
  await app.waitText("player-title", "River of Lanterns");
  await app.click("control-sleep");
  await app.page.waitForSelector(app.sel("sleep-dialog"));
  await app.page.keyboard.press("Space");
  await app.page.keyboard.press("m");
  await app.page.keyboard.press("Escape");
  await app.waitGone("sleep-dialog");
  expect(await glyph(app)).toBe("play");
  expect(await app.attr("player-mute", "data-glyph")).not.toBe("muted");

  await answerUpdateCheck(app, update);
  await openTab(app, "settings");
  await app.page.waitForSelector(app.sel("update-dialog"));
  await app.page.keyboard.press("Escape");
  await app.waitText("update-version-line", "Version 1.0.0 (Windows)");
  expect(await app.exists("update-dialog")).toBe(false);
});

// The button a closing dialog gives the focus back to counts as clicked when
// it was clicked to open the dialog or when the dialog was closed with the
// pointer: then Space plays. Opened and closed from the keyboard, it keeps Space.
test.each([
  { dialog: "sleep-dialog", opener: "control-sleep", closer: "sleep-close", by: "mouse", close: "Escape" },
  { dialog: "sleep-dialog", opener: "control-sleep", closer: "sleep-close", by: "keyboard", close: "Escape" },
  { dialog: "sleep-dialog", opener: "control-sleep", closer: "sleep-close", by: "keyboard", close: "mouse" },
  { dialog: "update-dialog", opener: "tab-settings", closer: "update-later", by: "mouse", close: "Escape" },
  { dialog: "update-dialog", opener: "tab-settings", closer: "update-later", by: "keyboard", close: "Escape" },
  { dialog: "update-dialog", opener: "tab-settings", closer: "update-later", by: "keyboard", close: "mouse" },
])("$dialog opened by $by and closed by $close: Space then plays unless both were the keyboard", async ({ dialog, opener, closer, by, close }) => {
  const app = await openApp({ platform: "win32" });
  await app.waitText("player-title", "River of Lanterns");
  if (dialog === "update-dialog") await answerUpdateCheck(app, update);
  if (by === "mouse") {
    await app.click(opener);
  } else {
    await app.page.focus(app.sel(opener));
    await app.page.keyboard.press("Enter");
  }
  await app.page.waitForSelector(app.sel(dialog));
  // The box takes the focus only to pass it on: no ring around the whole dialog.
  const box = () => app.page.evaluate(() => [document.activeElement!.getAttribute("role"), getComputedStyle(document.activeElement!).outlineStyle]);
  expect(await box()).toEqual(["dialog", "none"]);
  if (close === "Escape") await app.page.keyboard.press("Escape");
  else await app.click(closer);
  await app.waitGone(dialog);
  expect(await app.page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe(opener);

  await app.page.keyboard.press("Space");
  if (by === "mouse" || close === "mouse") {
    await app.waitAttr("player-play", "data-glyph", "pause");
    expect(await app.exists(dialog)).toBe(false);
  } else {
    // The keyboard's button takes its Space: the sleep button opens its dialog again.
    if (dialog === "sleep-dialog") await app.page.waitForSelector(app.sel(dialog));
    await new Promise((r) => setTimeout(r, 150));
    expect(await glyph(app)).toBe("play");
  }
});

test("with the update dialog opened over the sleep-timer dialog, one Escape closes only the one on top", async () => {
  const app = await openApp({ platform: "win32" });
  await app.waitText("player-title", "River of Lanterns");
  // The update check's answer waits until the sleep-timer dialog is open.
  await app.page.evaluate((payload) => {
    const realFetch = window.fetch.bind(window);
    let answer: () => void = () => {};
    const answered = new Promise<void>((resolve) => (answer = resolve));
    (window as any).__answerUpdate = () => answer();
    window.fetch = (input: RequestInfo | URL, init?: RequestInit) =>
      String(input instanceof Request ? input.url : input).includes("/api/update.php")
        ? answered.then(() => new Response(JSON.stringify(payload)))
        : realFetch(input, init);
  }, update);
  await openTab(app, "settings");
  await app.click("control-sleep");
  await app.page.waitForSelector(app.sel("sleep-dialog"));
  await app.page.evaluate(() => (window as any).__answerUpdate());
  await app.page.waitForSelector(app.sel("update-dialog"));

  // Held down: the repeats do not reach the dialog underneath.
  await app.page.keyboard.down("Escape");
  await app.waitGone("update-dialog");
  await app.page.keyboard.down("Escape");
  await app.page.keyboard.down("Escape");
  await app.page.keyboard.up("Escape");
  expect(await app.exists("sleep-dialog")).toBe(true);
  await app.page.keyboard.press("Escape");
  await app.waitGone("sleep-dialog");
});

test("Enter held on a sleep-timer choice sets the timer once and does not open the dialog again", async () => {
  const app = await openApp({ platform: "win32" });
  await app.waitText("player-title", "River of Lanterns");
  await app.page.focus(app.sel("control-sleep"));
  await app.page.keyboard.press("Enter");
  await app.page.waitForSelector(app.sel("sleep-dialog"));
  await app.page.focus(app.sel("sleep-quick-5"));
  await app.page.keyboard.down("Enter");
  await app.waitGone("sleep-dialog");
  expect(await app.page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("control-sleep");
  await app.page.keyboard.down("Enter"); // the key's repeats
  await app.page.keyboard.down("Enter");
  await app.page.keyboard.up("Enter");
  await app.waitText("sleep-pill", "5m");
  expect(await app.exists("sleep-dialog")).toBe(false);
  // Let go, the next press opens it as usual.
  await app.page.keyboard.press("Enter");
  await app.page.waitForSelector(app.sel("sleep-dialog"));
});

test("Ctrl+A selects nothing outside a field, in either window; a field keeps it", async () => {
  const selected = (app: App) => app.page.evaluate(() => String(getSelection()));
  const selectAll = async (app: App) => {
    await app.page.keyboard.down("Control");
    await app.page.keyboard.press("a");
    await app.page.keyboard.up("Control");
  };
  const app = await openApp();
  await app.waitText("player-title", "River of Lanterns");
  await app.click("player-mute"); // focus on a control, as after any click
  await selectAll(app);
  expect(await selected(app)).toBe("");
  // The same key on a Russian layout: "ф", with the A key's code.
  const cdp = await app.page.createCDPSession();
  for (const type of ["rawKeyDown", "char", "keyUp"] as const)
    await cdp.send("Input.dispatchKeyEvent", {
      type, modifiers: 2, key: "ф", code: "KeyA", windowsVirtualKeyCode: 65, ...(type === "char" ? { text: "ф" } : {}),
    });
  expect(await selected(app)).toBe("");
  await app.page.evaluate(() => {
    const field = document.createElement("input");
    field.value = "Lunvar";
    document.body.append(field);
    field.focus();
  });
  await selectAll(app);
  expect(await app.page.evaluate(() => {
    const field = document.activeElement as HTMLInputElement;
    return field.value.slice(field.selectionStart ?? 0, field.selectionEnd ?? 0);
  })).toBe("Lunvar");

  const mini = await openApp({ hash: "#/mini" });
  await mini.page.waitForSelector(mini.sel("mini-player"));
  await selectAll(mini);
  expect(await selected(mini)).toBe("");
});

test("in the mini player Space asks the main window to play", async () => {
  const app = await openApp({ hash: "#/mini" });
  await app.page.waitForSelector(app.sel("mini-player"));
  await app.page.keyboard.press("Space");
  await app.until(() => (window as any).__hostCalls.some((c: any) => c.cmd === "relay_radio_command"));
  expect((await app.calls("relay_radio_command")).map((c) => c.args)).toEqual([{ cmd: "togglePlay" }]);
  const calls = (await app.calls()).length;
  await app.page.keyboard.press("m"); // no mute here: nothing is asked of the host
  await new Promise((r) => setTimeout(r, 150));
  expect((await app.calls()).slice(calls)).toEqual([]);
});

test("an open dialog holds the keyboard: it takes the focus, Tab stays inside, closing gives the focus back", async () => {
  const app = await openApp({ platform: "win32" });
  await app.waitText("player-title", "River of Lanterns");
  const focused = () => app.page.evaluate(() => document.activeElement?.getAttribute("data-testid") ?? document.activeElement?.tagName);
  await app.page.focus(app.sel("control-sleep"));
  await app.page.keyboard.press("Enter");
  await app.page.waitForSelector(app.sel("sleep-dialog"));
  expect(await focused()).toBe("sleep-dialog");
  const seen = new Set<string | undefined>();
  for (let i = 0; i < 12; i++) {
    await app.page.keyboard.press("Tab");
    seen.add(await focused());
  }
  expect([...seen].every((id) => typeof id === "string" && id.startsWith("sleep-"))).toBe(true);
  expect(seen.has("sleep-close") && seen.has("sleep-set")).toBe(true);
  await app.page.keyboard.down("Shift");
  await app.page.keyboard.press("Tab");
  await app.page.keyboard.up("Shift");
  expect(await focused()).toMatch(/^sleep-/);
  await app.page.keyboard.press("Escape");
  await app.waitGone("sleep-dialog");
  expect(await focused()).toBe("control-sleep");

  // The update dialog opens by itself: it takes the focus from the page behind it.
  await answerUpdateCheck(app, update);
  await openTab(app, "settings");
  await app.page.waitForSelector(app.sel("update-dialog"));
  await app.page.keyboard.press("Tab");
  expect(await focused()).toBe("update-download");
  await app.page.keyboard.press("Tab");
  await app.page.keyboard.press("Tab");
  expect(await focused()).toBe("update-download");
});

test("a long changelog scrolls inside the update dialog, whose buttons stay in reach", async () => {
  const app = await openApp({ platform: "win32", viewport: { width: 800, height: 600 } });
  const long = { ...update, data: { ...update.data, changelog: { features: Array.from({ length: 40 }, (_, i) => `Feature ${i + 1}`) } } };
  await answerUpdateCheck(app, long);
  await openTab(app, "settings");
  await app.page.waitForSelector(app.sel("update-dialog"));
  const box = await app.page.$eval(".update-box", (b) => {
    const r = b.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, scrolls: b.scrollHeight > b.clientHeight, name: b.getAttribute("aria-labelledby") };
  });
  expect(box.top).toBeGreaterThanOrEqual(0);
  expect(box.bottom).toBeLessThanOrEqual(600);
  expect(box.scrolls).toBe(true);
  expect(await app.page.$eval(`#${box.name}`, (n) => n.textContent)).toBe("New Version Available");
  await app.page.$eval(".update-box", (b) => b.scrollTo(0, b.scrollHeight));
  await app.click("update-later");
  await app.waitGone("update-dialog");
});
