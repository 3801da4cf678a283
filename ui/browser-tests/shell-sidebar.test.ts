import { expect, test } from "vitest";
import { openApp } from "./harness";
import { builtInSocial as station } from "./screens";

test("tabs: the active one is marked, Now Playing carries the live dot, a click switches", async () => {
  const app = await openApp();
  const labels = await app.page.$$eval('[data-testid^="tab-"].side-item', (b) => b.map((n) => (n as HTMLElement).innerText.trim()));
  expect(labels).toEqual(["Now Playing", "Schedule", "History", "Settings"]);
  expect(await app.exists("tab-home-dot")).toBe(true);
  for (const tab of ["schedule", "history", "settings", "home"]) {
    await app.click(`tab-${tab}`);
    await app.waitAttr(`tab-${tab}`, "aria-current", "page");
    const active = await app.page.$$eval(".side-item--active", (b) => b.map((n) => n.getAttribute("data-testid")));
    expect(active).toEqual([`tab-${tab}`]);
  }
});

test("controls: do-not-disturb tint, mini player and the social links", async () => {
  const app = await openApp();
  expect(await app.attr("control-dnd", "class")).not.toContain("side-item--dnd");
  await app.click("control-dnd");
  await app.waitAttr("control-dnd", "aria-pressed", "true");
  expect(await app.attr("control-dnd", "class")).toContain("side-item--dnd");
  await app.click("control-dnd");
  await app.waitAttr("control-dnd", "aria-pressed", "false");

  await app.click("control-mini");
  for (const id of Object.keys(station)) await app.click(`social-${id}`);
  await app.until(() => (window as any).__hostCalls.filter((c: any) => c.cmd === "shell:open").length === 5);
  expect((await app.calls("create_mini_player")).length).toBe(1);
  expect((await app.calls("shell:open")).map((c) => c.args?.url)).toEqual(Object.values(station));
  const texts = await app.page.$$eval(".social-link", (b) => b.map((n) => (n as HTMLElement).innerText.trim()));
  expect(texts).toEqual(["Website", "Facebook", "Instagram", "Android App", "Hosting By"]);
});

test("theme switch: class on the root, label, stored choice kept over a reload", async () => {
  const app = await openApp();
  const rootClass = () => app.page.evaluate(() => document.documentElement.className);
  expect(await rootClass()).toBe("theme-dark");
  expect(await app.text("theme-label")).toBe("Dark");
  expect(await app.exists("main-layout")).toBe(true);
  expect(await app.page.$(".film-grain")).not.toBeNull();

  await app.click("theme-switch");
  await app.waitText("theme-label", "Light");
  expect(await rootClass()).toBe("theme-light");
  expect((await app.storage()).ilvo_theme).toBe("light");
  expect(await app.page.$(".film-grain")).toBeNull();
  const bg = await app.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--bg-main").trim());
  expect(bg.toLowerCase()).toBe("#faf7f4");

  await app.reload();
  await app.waitText("theme-label", "Light");
  expect(await rootClass()).toBe("theme-light");
});

test.each([
  ["sepia", "theme-sepia"],
  // Not a class name at all: the page must still draw.
  ["dark mode", ""],
])("a stored theme other than dark or light (%j) looks dark and toggles to dark", async (stored, className) => {
  const app = await openApp({ storage: { ilvo_theme: stored } });
  await app.page.waitForSelector(app.sel("main-layout"));
  expect(await app.page.evaluate(() => document.documentElement.className)).toBe(className);
  const bg = await app.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--bg-main").trim());
  expect(bg.toLowerCase()).toBe("#0e0a14");
  await app.click("theme-switch");
  await app.until(() => document.documentElement.className === "theme-dark");
  expect((await app.storage()).ilvo_theme).toBe("dark");
});

test("in the shortest window the controls are a scroll away, and the menu shows that it scrolls", async () => {
  const app = await openApp({ viewport: { width: 800, height: 600 } });
  // These tests run with scrollbars hidden; what counts is that the menu does
  // not hide its own, as the scrolling views do.
  const nav = await app.page.$eval(".side-nav", (n) => ({
    overflows: n.scrollHeight > n.clientHeight,
    bar: getComputedStyle(n).scrollbarWidth,
  }));
  expect(nav.overflows).toBe(true);
  expect(nav.bar).not.toBe("none");
  await app.page.$eval(app.sel("control-mini"), (b) => b.scrollIntoView());
  await app.click("control-mini");
  expect((await app.calls("create_mini_player")).length).toBe(1);
});
