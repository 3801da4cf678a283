import { expect, test } from "vitest";
import { openApp, type App } from "./harness";
import { nowPlayingWithHistory, pinTimeFormat, rowTexts, shownEntries } from "./screens";

test("the strip holds the first 8 history entries in order, each with its title, artist and time played", async () => {
  const doc = nowPlayingWithHistory(12);
  const app = await openApp({ nowPlaying: doc });
  await pinTimeFormat(app);
  await app.until(() => document.querySelectorAll('[data-testid="recent-card"]').length >= 8);
  const cards = await rowTexts(app, '[data-testid="recent-card"]', [".recent-card__title", ".recent-card__artist", ".recent-card__time"]);
  expect(cards).toEqual(shownEntries(doc).slice(0, 8));
  expect(cards[0]).toEqual(["Track 1", "Artist 1", "11:10:50 AM"]);
});

// A live-session title as stations really announce them, over 100 characters.
const longTitle = "Orin and the Low Tide - Ferry at Dusk (Extended Session, Recorded Live at the Valley Hall, Remastered 2024 Mix)";

test("a card stays between 200 and 280 px wide and cuts a long title and artist with an ellipsis", async () => {
  const doc = nowPlayingWithHistory(3);
  doc.song_history[0].song.title = longTitle;
  doc.song_history[0].song.artist = "The Lunvar Valley Folk Ensemble featuring Mira Talven and the Harbour Choir";
  const app = await openApp({ nowPlaying: doc });
  await app.until(() => document.querySelectorAll('[data-testid="recent-card"]').length === 3);

  const cards = await app.page.$$eval('[data-testid="recent-card"]', (nodes) =>
    nodes.map((card) => {
      const cut = (sel: string) => {
        const el = card.querySelector(sel) as HTMLElement;
        return { cut: el.scrollWidth > el.clientWidth, overflow: getComputedStyle(el).textOverflow };
      };
      const box = card.getBoundingClientRect();
      const time = card.querySelector(".recent-card__time")!.getBoundingClientRect();
      return { width: box.width, title: cut(".recent-card__title"), artist: cut(".recent-card__artist"), timeInside: time.right <= box.right };
    }),
  );
  expect(cards[0]).toEqual({
    width: 280,
    title: { cut: true, overflow: "ellipsis" },
    artist: { cut: true, overflow: "ellipsis" },
    timeInside: true,
  });
  // Short entries keep the smallest width.
  expect(cards.slice(1).map((c) => [c.width, c.title.cut])).toEqual([
    [200, false],
    [200, false],
  ]);
});

const scrollOf = (app: App) =>
  app.page.evaluate(() => {
    const row = document.querySelector(".recent__row")!;
    const view = document.querySelector('[data-testid="now-playing-view"]')!;
    return { left: row.scrollLeft, maxLeft: row.scrollWidth - row.clientWidth, top: view.scrollTop, maxTop: view.scrollHeight - view.clientHeight };
  });

test("a vertical wheel over the strip scrolls it sideways, and the page only once the strip is at its end", async () => {
  const app = await openApp({ nowPlaying: nowPlayingWithHistory(8), viewport: { width: 1280, height: 640 } });
  await app.until(() => document.querySelectorAll('[data-testid="recent-card"]').length === 8);
  // The page 20 px short of its bottom, so it could still scroll either way, and
  // the pointer over the cards.
  const point = await app.page.evaluate(() => {
    const view = document.querySelector('[data-testid="now-playing-view"]')!;
    view.scrollTop = view.scrollHeight - view.clientHeight - 20;
    const row = document.querySelector(".recent__row")!.getBoundingClientRect();
    return { x: row.left + row.width / 2, y: row.top + 15, visibleBottom: view.getBoundingClientRect().bottom };
  });
  expect(point.y).toBeLessThan(point.visibleBottom - 5);
  await app.page.mouse.move(point.x, point.y);
  const start = await scrollOf(app);
  expect(start.maxLeft).toBeGreaterThan(300);
  expect(start.left).toBe(0);

  // Down: sideways to the right, notch by notch, while the page stays.
  for (let i = 0; i < 40 && (await scrollOf(app)).left < start.maxLeft - 1; i++) {
    const before = (await scrollOf(app)).left;
    await app.page.mouse.wheel({ deltaY: 100 });
    await app.page.waitForFunction((b) => document.querySelector(".recent__row")!.scrollLeft > b, { timeout: 5000 }, before);
  }
  expect(await scrollOf(app)).toMatchObject({ left: start.maxLeft, top: start.top });

  // At the right end the wheel belongs to the page again.
  await app.page.mouse.wheel({ deltaY: 100 });
  await app.until(() => {
    const view = document.querySelector('[data-testid="now-playing-view"]')!;
    return view.scrollTop > view.scrollHeight - view.clientHeight - 20;
  });
  const bottom = await scrollOf(app);
  expect(bottom.left).toBe(start.maxLeft);

  // Up: back to the left, the page staying at its bottom, then the page moves up.
  for (let i = 0; i < 40 && (await scrollOf(app)).left > 0; i++) {
    const before = (await scrollOf(app)).left;
    await app.page.mouse.wheel({ deltaY: -100 });
    await app.page.waitForFunction((b) => document.querySelector(".recent__row")!.scrollLeft < b, { timeout: 5000 }, before);
  }
  expect(await scrollOf(app)).toMatchObject({ left: 0, top: bottom.top });
  await app.page.mouse.wheel({ deltaY: -100 });
  await app.page.waitForFunction(
    (top) => document.querySelector('[data-testid="now-playing-view"]')!.scrollTop < top,
    { timeout: 20_000, polling: 50 },
    bottom.top,
  );
  expect((await scrollOf(app)).left).toBe(0);
});

test("a sideways wheel or swipe over the strip is left to the browser", async () => {
  const app = await openApp({ nowPlaying: nowPlayingWithHistory(8), viewport: { width: 1280, height: 640 } });
  await app.until(() => document.querySelectorAll('[data-testid="recent-card"]').length === 8);
  const point = await app.page.evaluate(() => {
    const row = document.querySelector(".recent__row")!;
    row.scrollIntoView({ block: "center" });
    const box = row.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + 15 };
  });
  await app.page.mouse.move(point.x, point.y);
  const start = await scrollOf(app);
  await app.page.mouse.wheel({ deltaX: 120 });
  await app.until(() => document.querySelector(".recent__row")!.scrollLeft > 0);
  expect((await scrollOf(app)).top).toBe(start.top);
});
