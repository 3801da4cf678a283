import { expect, test } from "vitest";
import { openApp } from "./harness";
import { openTab, waitContent } from "./screens";

const selected = (app: Awaited<ReturnType<typeof openApp>>) =>
  app.page.$$eval('[data-selected="true"]', (nodes) => nodes.map((n) => n.getAttribute("data-testid")));

test("options show the active values, store a choice, and the home screen follows the carousel mode", async () => {
  const app = await openApp({ storage: { ilvo_dev_unlocked: "1", ilvo_visualizer_style: "neon" } });
  await openTab(app, "settings");
  // A stored style outside the four: no card is selected and the pill falls to "Waveform".
  expect(await app.text("active-style")).toBe("Waveform");
  expect(await selected(app)).toEqual(["carousel-option-recent-with-ads"]);

  await app.click("style-option-smooth");
  expect(await app.text("active-style")).toBe("Smooth Curve");
  await app.click("carousel-option-ads-only");
  expect(await app.text("active-carousel")).toBe("Ads Only");
  expect(await selected(app)).toEqual(["style-option-smooth", "carousel-option-ads-only"]);
  const stored = await app.storage();
  expect([stored.ilvo_visualizer_style, stored.ilvo_carousel_mode]).toEqual(["smooth", "ads-only"]);

  // Hiding the options keeps the choices in force.
  await app.click("hide-dev-options");
  await openTab(app, "home");
  await waitContent(app, "carousel-heading", "Promotions");
  expect(await app.exists("recently-played")).toBe(false);
});
