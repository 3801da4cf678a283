import { expect, test } from "vitest";
import { openApp, type App } from "./harness";

/** Presses on the element, moves the pointer 40 px and lets go; the drags it started. */
async function dragsFrom(app: App, selector: string): Promise<string[]> {
  await app.page.evaluate(() => {
    (window as any).__drags = [];
    document.addEventListener("dragstart", (e) => (window as any).__drags.push((e.target as Element).tagName ?? "#text"), true);
  });
  const box = await app.page.$eval(selector, (e) => {
    e.scrollIntoView({ block: "center" });
    const r = e.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await app.page.mouse.move(box.x, box.y);
  await app.page.mouse.down();
  for (let step = 1; step <= 4; step++) await app.page.mouse.move(box.x + step * 10, box.y + step * 10);
  await app.page.mouse.up();
  return app.page.evaluate(() => (window as any).__drags);
}

test.each([
  ["the sidebar's logo", "", ".side-logo"],
  ["the hosting badge, a picture in a link", "settings", '[data-testid="hosting-badge"]'],
  ["the mini player's station picture", "#/mini", '[data-testid="mini-art-placeholder"] img'],
])("%s cannot be dragged out of the window", async (_name, where, selector) => {
  const app = await openApp(where.startsWith("#") ? { hash: where } : {});
  if (where && !where.startsWith("#")) await app.click(`tab-${where}`);
  await app.page.waitForSelector(selector, { visible: true });
  expect(await dragsFrom(app, selector)).toEqual([]);
});
