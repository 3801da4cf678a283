import { expect, test } from "vitest";
import { openApp } from "./harness";
import { openTab, waitContent } from "./screens";

test("\"Clear\" empties local storage; the window stays as it is and a reload starts from the defaults", async () => {
  const app = await openApp({
    storage: {
      ilvo_theme: "light",
      ilvo_visualizer_style: "circles",
      ilvo_carousel_mode: "ads-only",
      ilvo_dev_unlocked: "1",
      ilvo_volume: "0.3",
    },
  });
  await openTab(app, "settings");
  expect(await app.text("active-style")).toBe("Circles");
  expect(await app.text("active-carousel")).toBe("Ads Only");
  expect(await app.text("player-percent")).toBe("30%");

  await app.click("clear-cache");
  expect(await app.storage()).toEqual({});
  // Nothing changes on screen until the next start.
  expect(await app.page.evaluate(() => document.documentElement.className)).toContain("theme-light");
  expect(await app.text("active-style")).toBe("Circles");
  expect(await app.exists("dev-options")).toBe(true);

  await app.reload();
  await app.page.waitForSelector('[data-testid="hero"]');
  expect(await app.page.evaluate(() => document.documentElement.className)).toContain("theme-dark");
  expect(await app.text("player-percent")).toBe("70%");
  await waitContent(app, "carousel-heading", "Now, Recent & Promotions");
  await openTab(app, "settings");
  expect(await app.text("version-line")).toBe("Version 1.0.0");
  expect(await app.exists("dev-options")).toBe(false);
  // The style and mode are back to bars and the mixed carousel: unlock to read them.
  for (let i = 0; i < 7; i++) await app.click("version-line");
  expect(await app.text("active-style")).toBe("Classic Bars");
  expect(await app.text("active-carousel")).toBe("Recent + Ads");
});
