import { expect, test } from "vitest";
import { openApp } from "./harness";

test("the page starts with the fake host and picks the route", async () => {
  const app = await openApp();
  await app.page.waitForSelector(app.sel("main-layout"));
  expect(await app.page.evaluate(() => document.documentElement.className)).toContain("theme-dark");
});
