import { expect, test } from "vitest";
import { openApp } from "./harness";

test("the page starts with the fake host and picks the route", async () => {
  const app = await openApp();
  await app.page.waitForSelector(app.sel("main-layout"));
  expect(await app.page.evaluate(() => document.documentElement.className)).toContain("theme-dark");
});

test("the faces the page fetches ahead are the ones its first view draws with, and every one is used", async () => {
  const app = await openApp();
  await app.page.waitForSelector(app.sel("main-layout"));
  await app.page.evaluate(() => document.fonts.ready.then(() => undefined));
  // The engine warns about a preload the page did not use a few seconds after load.
  await new Promise((r) => setTimeout(r, 3500));
  expect(app.logs.filter((l) => /preload/i.test(l))).toEqual([]);
  const { preloaded, loaded } = await app.page.evaluate(() => ({
    preloaded: [...document.querySelectorAll('link[rel="preload"][as="font"]')].map((l) => (l as HTMLLinkElement).href.split("/").pop()!),
    loaded: [...document.fonts].filter((f) => f.status === "loaded").map((f) => `${f.family.replace(/"/g, "")} ${f.weight}`),
  }));
  expect(preloaded.map((f) => f.replace(/-latin-(\d+)-normal-.*$/, " $1")).sort()).toEqual(
    ["cormorant-garamond 600", "dm-sans 300", "dm-sans 400", "dm-sans 500", "dm-sans 600"],
  );
  expect(loaded.sort()).toEqual(["Cormorant Garamond 600", "DM Sans 300", "DM Sans 400", "DM Sans 500", "DM Sans 600"]);

  // The mini player's page, the same document in its small window, fetches only the faces it draws with.
  const mini = await openApp({ hash: "#/mini" });
  await mini.page.waitForSelector(mini.sel("mini-player"));
  await mini.page.evaluate(() => document.fonts.ready.then(() => undefined));
  const fetched = await mini.page.evaluate(() =>
    performance.getEntriesByType("resource").map((e) => e.name.split("/").pop()!).filter((f) => f.endsWith(".woff2")),
  );
  const faces = await mini.page.evaluate(() => [...document.fonts].filter((f) => f.status === "loaded").map((f) => `${f.family.replace(/"/g, "")} ${f.weight}`));
  expect(fetched.map((f) => f.replace(/-latin-(\d+)-normal-.*$/, " $1")).sort()).toEqual(
    faces.map((f) => f.toLowerCase().replace("dm sans", "dm-sans")).sort(),
  );
});
