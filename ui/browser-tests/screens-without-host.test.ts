import { expect, test } from "vitest";
import { openApp } from "./harness";
import { openTab } from "./screens";

test("outside the host the screens still work: the feed comes from the page's origin, settings name Linux", async () => {
  const app = await openApp({ bridge: false });
  // The first load's own request first, so that only the reloaded page's is counted.
  await app.until(() => performance.getEntriesByType("resource").some((e) => e.name.includes("/promotion/")));
  const requests: string[] = [];
  app.page.on("request", (req) => {
    if (req.url().includes("/promotion/")) requests.push(new URL(req.url()).pathname);
  });
  await app.reload();
  await app.page.waitForSelector('[data-testid="hero"]');
  await app.until(() => performance.getEntriesByType("resource").some((e) => e.name.includes("/promotion/")));
  expect(requests).toEqual(["/api-ilvo/promotion/ads.json"]);
  // The origin has no feed: nothing from it shows.
  expect(await app.exists("notices-marquee")).toBe(false);
  expect(await app.exists("ads-section")).toBe(false);

  await openTab(app, "settings");
  expect(await app.text("update-version-line")).toBe("Version 1.0.0 (Linux)");
  await app.click("autostart-switch");
  await app.click("settings-social-website");
  await app.click("clear-cache");
  expect(await app.attr("autostart-switch", "data-on")).toBe("false");
  expect(app.logs.filter((l) => l.startsWith("pageerror"))).toEqual([]);
});
