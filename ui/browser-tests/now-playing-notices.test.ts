import { expect, test } from "vitest";
import { openApp } from "./harness";
import { promotions } from "./screens";

test("active notices run in one line joined by the bullet, twice over", async () => {
  const app = await openApp({
    fetchJson: {
      "/promotion/ads.json": promotions({
        notices: [
          { id: "n1", text: "🎻 Live folk session every Friday", type: "event" },
          { id: "n2", text: "Hidden", type: "info", active: false },
          { id: "n3", text: "New: evening ambient hour", type: "info" },
        ],
      }),
    },
  });
  await app.page.waitForSelector('[data-testid="notices-text"]');
  const line = await app.page.$eval('[data-testid="notices-text"]', (n) => n.textContent);
  const joined = "🎻 Live folk session every Friday   •   New: evening ambient hour";
  expect(line).toBe(`${joined}${"\u00a0".repeat(6)}${joined}`);
  const animation = await app.page.$eval('[data-testid="notices-text"]', (n) => getComputedStyle(n).animationName);
  expect(animation).toBe("marquee-scroll");

  // The line moves left by half its width; that half must end exactly where the
  // second copy begins, or the loop jolts back by the difference.
  const seam = await app.page.$eval(
    '[data-testid="notices-text"]',
    (n, secondCopy) => {
      const el = n as HTMLElement;
      el.style.animation = "none";
      const range = document.createRange();
      range.setStart(el.firstChild!, secondCopy);
      range.setEnd(el.firstChild!, secondCopy + 1);
      const box = el.getBoundingClientRect();
      return { half: box.width / 2, secondCopy: range.getBoundingClientRect().left - box.left };
    },
    joined.length + 6,
  );
  expect(seam.secondCopy).toBeGreaterThan(100);
  expect(Math.abs(seam.half - seam.secondCopy)).toBeLessThan(0.5);
});

test("a feed without active notices shows no marquee", async () => {
  const app = await openApp({
    fetchJson: { "/promotion/ads.json": promotions({ notices: [{ id: "n1", text: "Old", type: "event", active: false }] }) },
  });
  await app.waitText("hero-title", "River of Lanterns");
  await app.page.waitForSelector('[data-testid="carousel"]');
  expect(await app.exists("notices-marquee")).toBe(false);
});

test("a notice typed over several lines still runs on one line", async () => {
  const app = await openApp({
    fetchJson: {
      "/promotion/ads.json": promotions({
        notices: [
          { id: "n1", text: "Line one\nLine two\r\n\tand three", type: "info" },
          { id: "n2", text: "Short", type: "info" },
        ],
      }),
    },
  });
  await app.page.waitForSelector('[data-testid="notices-text"]');
  const { line, height, oneLine } = await app.page.$eval('[data-testid="notices-text"]', (n) => {
    const line = n.textContent;
    const height = n.getBoundingClientRect().height;
    n.textContent = "One line";
    return { line, height, oneLine: n.getBoundingClientRect().height };
  });
  const joined = "Line one Line two and three   •   Short";
  expect(line).toBe(`${joined}${"\u00a0".repeat(6)}${joined}`);
  expect(height).toBe(oneLine);
});
