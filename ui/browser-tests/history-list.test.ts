import { expect, test } from "vitest";
import { hosts, openApp } from "./harness";
import { count, nowPlayingWithHistory, openTab, pinTimeFormat, rowTexts, shownEntries, texts } from "./screens";

test("twenty history entries are numbered 1 to 20, each with its title, artist and time played, with the placeholder where art is missing", async () => {
  const doc = nowPlayingWithHistory(20);
  const app = await openApp({ nowPlaying: doc });
  await pinTimeFormat(app);
  await openTab(app, "history");
  await app.page.waitForSelector('[data-testid="history-row"]');
  expect(await texts(app, "history-position")).toEqual(Array.from({ length: 20 }, (_, i) => String(i + 1)));
  const rows = await rowTexts(app, '[data-testid="history-row"]', ['[data-testid="history-title"]', ".history-row__artist", ".history-row__time"]);
  expect(rows).toEqual(shownEntries(doc));
  expect(rows[19]).toEqual(["Track 20", "Artist 20", "9:54:50 AM"]);
  expect(await count(app, "history-placeholder")).toBe(7);
  expect(await app.exists("history-frame")).toBe(false);
});

test("while the list is empty the station's history page is embedded; \"Refresh\" brings the list in its place", async () => {
  const app = await openApp({ nowPlaying: null });
  await openTab(app, "history");
  const frame = await app.page.waitForSelector('[data-testid="history-frame"]');
  expect(await frame!.evaluate((f) => [(f as HTMLIFrameElement).src, f.getAttribute("title")])).toEqual([
    `${hosts.radioServer}/public/ilvo-fm/history`,
    "Play History",
  ]);
  expect(await app.exists("history-list")).toBe(false);

  // The service comes back: the next answer replaces the page with the list.
  await app.page.evaluate((doc) => {
    const realFetch = window.fetch.bind(window);
    window.fetch = (input: RequestInfo | URL, init?: RequestInit) =>
      String(input).includes("/api/nowplaying/")
        ? Promise.resolve(new Response(JSON.stringify(doc), { status: 200 }))
        : realFetch(input, init);
  }, nowPlayingWithHistory(2));
  await app.click("history-refresh");
  await app.page.waitForSelector('[data-testid="history-list"]');
  expect(await texts(app, "history-title")).toEqual(["Track 1", "Track 2"]);
  expect(await app.exists("history-frame")).toBe(false);
});
