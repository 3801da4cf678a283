import { expect, test } from "vitest";
import { openApp } from "./harness";

test.each([
  // platform answer, label, layout
  ["win32", "ILVO FM - WIN32", "windows"],
  ["darwin", "ILVO FM - DARWIN", "mac"],
  ["linux", "ILVO FM - LINUX", "windows"],
  // get_platform fails: the user agent of headless Chromium on Linux decides.
  [null, "ILVO FM - LINUX", "windows"],
] as const)("platform %s: label %s, %s layout", async (platform, label, layout) => {
  const app = await openApp({ platform });
  await app.waitText("titlebar-label", label);
  expect(await app.attr("titlebar", "class")).toContain(layout === "mac" ? "titlebar--mac" : "titlebar");
  expect(await app.attr("titlebar", "class")).toEqual(layout === "mac" ? "titlebar titlebar--mac" : "titlebar");
  expect(await app.attr("titlebar", "data-drag-region")).not.toBeNull();
  expect(await app.attr("titlebar-minimize", "title")).toBe("Minimize");
  expect(await app.attr("titlebar-maximize", "title")).toBe("Maximize");
  expect(await app.attr("titlebar-close", "title")).toBe("Close");
});

test("window buttons reach the host: minimise, maximise (after asking), close", async () => {
  const app = await openApp();
  await app.waitText("titlebar-label", "ILVO FM - WIN32");
  await app.click("titlebar-minimize");
  await app.click("titlebar-maximize");
  await app.click("titlebar-close");
  await app.until(() => (window as any).__hostCalls.some((c: any) => c.cmd === "shell:close"));
  const shellCalls = (await app.calls()).map((c) => c.cmd).filter((c) => c.startsWith("shell:min") || c.startsWith("shell:max") || c.startsWith("shell:is_") || c === "shell:close");
  expect(shellCalls).toEqual(["shell:minimize", "shell:is_maximized", "shell:maximize", "shell:close"]);
});

test("a double click on the bar maximises or restores; on its icon or a button it does not", async () => {
  const app = await openApp();
  await app.waitText("titlebar-label", "ILVO FM - WIN32");
  const windowCalls = async () => (await app.calls()).map((c) => c.cmd).filter((c) => /^shell:(min|max|unmax|is_)/.test(c));
  await app.page.click('[data-testid="titlebar"] .titlebar-icon', { count: 2 });
  await app.page.click(app.sel("titlebar-minimize"), { count: 2 });
  expect(await windowCalls()).toEqual(["shell:minimize", "shell:minimize"]);
  await app.page.click(app.sel("titlebar-label"), { count: 2 });
  await app.until(() => (window as any).__hostCalls.some((c: any) => c.cmd === "shell:maximize"));
  expect(await windowCalls()).toEqual(["shell:minimize", "shell:minimize", "shell:is_maximized", "shell:maximize"]);
});

test("two quick drags of the bar are no double click, though the window carried the page along", async () => {
  const app = await openApp();
  await app.waitText("titlebar-label", "ILVO FM - WIN32");
  // Both presses land on one spot of the page; between them the pointer moved
  // with the button down (the screen position may not show it: not on Wayland).
  await app.page.evaluate(() => {
    const bar = document.querySelector('[data-testid="titlebar"]')!;
    const at = (type: string, detail: number, clientX: number, buttons = 0) =>
      bar.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, buttons, detail, clientX, clientY: 18, screenX: clientX, screenY: 158 }));
    at("mousedown", 1, 600, 1);
    at("mousemove", 0, 605, 1);
    at("mouseup", 1, 605);
    at("mousedown", 2, 600, 1);
    at("mouseup", 2, 600);
    at("dblclick", 2, 600);
  });
  await new Promise((r) => setTimeout(r, 150));
  expect((await app.calls()).filter((c) => c.cmd === "shell:is_maximized" || c.cmd === "shell:maximize")).toEqual([]);
});

test("outside the host: the label ends after the dash and the buttons do nothing", async () => {
  const app = await openApp({ bridge: false });
  await app.page.waitForSelector(app.sel("main-layout"));
  expect(await app.page.$eval(app.sel("titlebar-label"), (n) => n.textContent)).toBe("Ilvo FM - ");
  await app.click("titlebar-close");
  await app.click("control-mini");
  await app.click("social-website");
  expect(app.logs.filter((l) => l.startsWith("pageerror"))).toEqual([]);
});
