import type { Page } from "puppeteer-core";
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

  await expectSeamlessLoop(app.page);
});

// The line moves left by half its width; that half must end exactly where the
// second copy begins, or the loop jolts back by the difference. And the half
// must fill the row, or a gap opens at its right and the next copy pops in.
async function expectSeamlessLoop(page: Page) {
  const seam = await page.$eval('[data-testid="notices-text"]', (n) => {
    const el = n as HTMLElement;
    el.style.animation = "none";
    const box = el.getBoundingClientRect();
    const second = el.children[1].getBoundingClientRect();
    return { half: box.width / 2, secondCopy: second.left - box.left, row: el.parentElement!.clientWidth };
  });
  expect(seam.secondCopy).toBeGreaterThan(100);
  expect(Math.abs(seam.half - seam.secondCopy)).toBeLessThan(0.5);
  expect(seam.half).toBeGreaterThanOrEqual(seam.row);
}

test("one short notice still loops without a gap or a jump", async () => {
  const app = await openApp({
    fetchJson: { "/promotion/ads.json": promotions({ notices: [{ id: "n1", text: "Live tonight at 8", type: "event" }] }) },
  });
  await app.page.waitForSelector('[data-testid="notices-text"]');
  expect(await app.page.$eval('[data-testid="notices-text"]', (n) => n.textContent)).toBe(
    `Live tonight at 8${"\u00a0".repeat(6)}Live tonight at 8`,
  );
  await expectSeamlessLoop(app.page);
});

test("a right-to-left notice, or one that leaves a direction override open, keeps to itself", async () => {
  const app = await openApp({
    fetchJson: {
      "/promotion/ads.json": promotions({
        notices: [
          { id: "n1", text: "שידור חי", type: "event" },
          { id: "n2", text: "24/7 music", type: "info" },
          { id: "n3", text: "\u202eOpen override", type: "info" },
          { id: "n4", text: "Second", type: "info" },
        ],
      }),
    },
  });
  await app.page.waitForSelector('[data-testid="notices-text"]');
  // Where each of these strings starts in the first copy, left to right.
  const lefts = await app.page.$eval('[data-testid="notices-text"]', (n) => {
    (n as HTMLElement).style.animation = "none";
    const walker = document.createTreeWalker(n.children[0], NodeFilter.SHOW_TEXT);
    const nodes: Text[] = [];
    while (walker.nextNode()) nodes.push(walker.currentNode as Text);
    const at = (needle: string, offset = 0) => {
      const node = nodes.find((t) => t.data.includes(needle))!;
      const i = node.data.indexOf(needle) + offset;
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      return range.getBoundingClientRect().left;
    };
    return { hebrew: at("שידור"), digits: at("24/7"), second: at("Second"), secondEnd: at("Second", 5) };
  });
  expect(lefts.digits).toBeGreaterThan(lefts.hebrew); // "24/7" stays after the Hebrew notice
  expect(lefts.secondEnd).toBeGreaterThan(lefts.second); // the override ends with its notice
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
