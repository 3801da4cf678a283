import { expect, test } from "vitest";
import { openApp } from "./harness";
import { banner, count, promotions, texts, waitContent } from "./screens";

const ad = { id: "a1", title: "Lunvar Bakery", description: "Fresh bread", linkUrl: "https://bakery.example", buttonLabel: "Visit" };

test("\"ads-only\" with banners shows only the banners and hides the recently-played strip", async () => {
  const app = await openApp({
    storage: { ilvo_carousel_mode: "ads-only" },
    fetchJson: { "/promotion/ads.json": promotions({ banners: [banner(1), banner(2)], ads: [ad] }) },
  });
  await app.waitText("hero-title", "River of Lanterns");
  await waitContent(app, "carousel-heading", "Promotions");
  expect(await texts(app, "carousel-slide-title")).toEqual(["Banner 1", "Banner 2"]);
  expect(await count(app, "ad-card")).toBe(1);
  expect(await app.exists("recently-played")).toBe(false);
});

test("\"ads-only\" without banners has no carousel section, and still no strip", async () => {
  const app = await openApp({
    storage: { ilvo_carousel_mode: "ads-only" },
    fetchJson: { "/promotion/ads.json": promotions({ ads: [ad] }) },
  });
  await app.waitText("hero-title", "River of Lanterns");
  await app.page.waitForSelector('[data-testid="ad-card"]');
  expect(await app.exists("carousel-section")).toBe(false);
  expect(await app.exists("recently-played")).toBe(false);
});
