import { expect, test } from "vitest";
import { hosts, openApp, station } from "./harness";
import { count, openTab, texts, waitContent } from "./screens";

test("each tab shows its own view, and coming home loads the promotions again", async () => {
  const app = await openApp();

  // Now Playing: the hero follows the now-playing service, the feed fills the rest.
  await app.waitText("hero-title", "River of Lanterns");
  expect(await app.text("hero-artist")).toBe("Mira Talven");
  expect(await app.text("hero-album")).toBe("Evening Valley");
  expect(await app.text("hero-listeners")).toBe("12 listeners");
  expect(await app.text("hero-streaming")).toBe("24/7 Streaming");
  expect(await app.text("hero-genre")).toBe("Folk & Ambient");
  await waitContent(app, "carousel-heading", "Now, Recent & Promotions");
  await waitContent(app, "ads-heading", "From Ilvo FM");
  expect(await count(app, "recent-card")).toBe(3);
  const feedLoads = async () => (await app.calls("fetch_json")).filter((c) => String(c.args?.url).endsWith("/promotion/ads.json"));
  expect((await feedLoads())[0].args?.url).toBe(`${hosts.website}/promotion/ads.json`);

  // Schedule: the station's page in a lazy frame; the site opens in the browser.
  await openTab(app, "schedule");
  expect(await app.text("view-title")).toBe("Program Schedule");
  expect(await app.text("view-subtitle")).toBe("Soft sounds and warm voices, around the clock");
  const frame = await app.page.$eval('[data-testid="schedule-frame"]', (f) => ({
    src: (f as HTMLIFrameElement).src,
    title: f.getAttribute("title"),
    loading: f.getAttribute("loading"),
    scheme: getComputedStyle(f).colorScheme,
    // The frame may move the main window only on a click of its own.
    topNavigation: [...(f as HTMLIFrameElement).sandbox].filter((t) => t.startsWith("allow-top-navigation")),
  }));
  expect(frame).toEqual({
    src: `${hosts.radioServer}/public/ilvo-fm/schedule/embed`,
    title: "Program Schedule",
    loading: "lazy",
    scheme: "dark",
    topNavigation: ["allow-top-navigation-by-user-activation"],
  });
  // The embedded page is asked for the dark scheme even though the system's is light here.
  const embedded = await app.page.waitForFrame((f) => f.url().endsWith("/schedule/embed"));
  expect(await embedded.evaluate(() => matchMedia("(prefers-color-scheme: dark)").matches)).toBe(true);
  await app.click("schedule-open-browser");
  await app.until(() => (window as any).__hostCalls.some((c: any) => c.cmd === "shell:open"));
  expect((await app.calls("shell:open")).map((c) => c.args?.url)).toEqual([`${hosts.website}/#schedule`]);
  expect(await app.exists("schedule-view")).toBe(true);

  // History: the list of the store, refreshed on arrival.
  await openTab(app, "history");
  expect(await app.text("view-title")).toBe("Play History");
  expect(await app.text("view-subtitle")).toBe("Recently played tracks on Ilvo FM");
  expect(await texts(app, "history-title")).toEqual(["Quiet Harbour", "Hill Song", "Paper Birds"]);
  expect(await count(app, "history-placeholder")).toBe(1);

  // Settings: station content and the version line with the system's name.
  await openTab(app, "settings");
  expect(await texts(app, "contact-value")).toEqual([
    "Ilvo City, Examplestan",
    "+000 11 222 3333",
    "+000 11 222 4444",
    "studio@ilvo-fm.example",
  ]);
  expect(await app.text("mission")).toMatch(/^Ilvo FM brings the music of the valley/);
  expect(await app.text("copyright")).toBe("© 2026 Ilvo FM. All rights reserved.");
  expect(await app.attr("hosting-badge", "href")).toBe("https://hosting.example/?ref=ilvofm");
  expect(await app.text("update-version-line")).toBe("Version 1.0.0 (Windows)");

  // Back home: a new view, a new load of the feed.
  await openTab(app, "home");
  await app.until(
    () => (window as any).__hostCalls.filter((c: any) => String(c.args?.url).endsWith("/promotion/ads.json")).length === 2,
  );
  await app.page.waitForSelector('[data-testid="notices-marquee"]');
});

test("a hosting badge that cannot be fetched gives way to its name, still a link", async () => {
  const app = await openApp({ unreachable: [station.content.hostingBadge] });
  await openTab(app, "settings");
  expect(await app.text("hosting-badge-text")).toBe("Hosting");
  expect(await app.page.$('[data-testid="hosting-badge"] img')).toBeNull();
  expect(await app.attr("hosting-badge", "href")).toBe("https://hosting.example/?ref=ilvofm");
});
