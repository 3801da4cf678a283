import { expect, test } from "vitest";
import { openApp } from "./harness";
import { openTab } from "./screens";

test("\"Start with System\" shows the host's answer and moves only when the host confirms", async () => {
  const app = await openApp({ autostart: true });
  await openTab(app, "settings");
  await app.until(() => document.querySelector('[data-testid="autostart-switch"]')?.getAttribute("data-on") === "true");

  await app.click("autostart-switch");
  await app.until(() => document.querySelector('[data-testid="autostart-switch"]')?.getAttribute("data-on") === "false");
  expect((await app.calls()).map((c) => c.cmd)).toContain("shell:autostart_disable");

  // The host now refuses: the switch stays off.
  await app.page.evaluate(() => {
    const host = (window as any).__ilvoHost;
    const invoke = host.invoke.bind(host);
    host.invoke = (cmd: string, args?: unknown) => {
      if (cmd !== "shell:autostart_enable") return invoke(cmd, args);
      (window as any).__refused = true;
      return Promise.reject("access denied");
    };
  });
  await app.click("autostart-switch");
  await app.until(() => (window as any).__refused === true);
  // Let the refusal reach the view before looking.
  await app.page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  expect(await app.attr("autostart-switch", "data-on")).toBe("false");
});

test("a change the host confirmed is not undone by the view's first, slower answer", async () => {
  const app = await openApp({ autostart: false });
  // Hold the view's first question until the listener has already switched on.
  await app.page.evaluate(() => {
    const host = (window as any).__ilvoHost;
    const invoke = host.invoke.bind(host);
    host.invoke = (cmd: string, args?: unknown) => {
      if (cmd !== "shell:autostart_is_enabled") return invoke(cmd, args);
      return new Promise((resolve) => ((window as any).__answer = () => resolve(false)));
    };
  });
  await openTab(app, "settings");
  await app.until(() => typeof (window as any).__answer === "function");
  await app.click("autostart-switch");
  await app.until(() => document.querySelector('[data-testid="autostart-switch"]')?.getAttribute("data-on") === "true");
  await app.page.evaluate(() => (window as any).__answer());
  await app.page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  expect(await app.attr("autostart-switch", "data-on")).toBe("true");
});
