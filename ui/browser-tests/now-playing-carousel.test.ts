import { expect, test } from "vitest";
import { openApp } from "./harness";
import { banner, count, handOverCarouselClicks, holdCarouselTimer, promotions, stepCarousel, texts, waitContent } from "./screens";

const adsOnly = { ilvo_carousel_mode: "ads-only" };
const position = (app: Awaited<ReturnType<typeof openApp>>) => app.attr("carousel", "data-position");

test("a carousel with one slide shows it without arrows or dots", async () => {
  const app = await openApp({
    storage: adsOnly,
    fetchJson: { "/promotion/ads.json": promotions({ banners: [banner(1)] }) },
  });
  await waitContent(app, "carousel-heading", "Promotions");
  expect(await texts(app, "carousel-slide-title")).toEqual(["Banner 1"]);
  expect(await app.attr("carousel-slide", "data-current")).toBe("true");
  expect(await app.exists("carousel-prev")).toBe(false);
  expect(await app.exists("carousel-next")).toBe(false);
  expect(await count(app, "carousel-dot")).toBe(0);
});

test("three slides wrap around both ways, dots pick a slide, and the timer moves on; clicks follow the fade", async () => {
  const app = await openApp({
    storage: adsOnly,
    fetchJson: { "/promotion/ads.json": promotions({ banners: [banner(1), banner(2), banner(3)] }) },
  });
  await holdCarouselTimer(app, { clicks: true });
  await app.page.waitForSelector('[data-testid="carousel-next"]');
  expect(await count(app, "carousel-dot")).toBe(3);
  expect(await position(app)).toBe("0");

  await app.click("carousel-prev");
  expect(await position(app)).toBe("2");
  await app.click("carousel-next");
  expect(await position(app)).toBe("0");

  await app.page.click('[data-testid="carousel-dot"]:nth-child(3)');
  expect(await position(app)).toBe("2");
  await app.click("carousel-next");
  expect(await position(app)).toBe("0");
  const current = await app.page.$eval('[data-current="true"] [data-testid="carousel-slide-title"]', (n) => n.textContent);
  expect(current).toBe("Banner 1");

  await stepCarousel(app);
  await app.until(() => document.querySelector('[data-testid="carousel"]')?.getAttribute("data-position") === "1");

  // The banner's link goes to the system browser through the bridge. Early in
  // the cross-fade (held still here) the outgoing banner, still most of what
  // shows, takes the click on its button; from halfway on, the new one.
  await app.page.evaluate(() => document.getAnimations().forEach((a) => a.pause()));
  const opened = async (n: number) => {
    await app.page.waitForFunction(
      (k: number) => (window as any).__hostCalls.filter((c: any) => c.cmd === "shell:open").length === k,
      { timeout: 5000, polling: 50 },
      n,
    );
    return (await app.calls("shell:open"))[n - 1].args?.url;
  };
  await app.page.click(`[data-testid="carousel-slide"]:first-child[data-current="false"] [data-testid="carousel-slide-link"]`);
  expect(await opened(1)).toMatch(/\/promo-1$/);
  await handOverCarouselClicks(app);
  await app.page.evaluate(() =>
    document.getAnimations().forEach((a) => (a.effect?.getComputedTiming().endTime === Infinity ? a.play() : a.finish())),
  );
  await app.until(() => getComputedStyle(document.querySelector('[data-current="true"]')!).pointerEvents === "auto");
  await app.page.click('[data-current="true"] [data-testid="carousel-slide-link"]');
  expect(await opened(2)).toMatch(/\/promo-2$/);

  // Moved on twice within half a fade (the timer, then Next): the slide that
  // had the clicks gives them up halfway through its own fade; the newest
  // takes them halfway through its fade in.
  await stepCarousel(app);
  await app.click("carousel-next");
  expect(await position(app)).toBe("0");
  await handOverCarouselClicks(app, 1); // half the fade after the timer's move
  await app.page.evaluate(() => document.getAnimations().forEach((a) => a.pause()));
  expect(await app.page.$$eval('[data-testid="carousel-slide"]', (slides) => slides.map((s) => getComputedStyle(s).pointerEvents))).toEqual([
    "none",
    "none",
    "none",
  ]);
  await handOverCarouselClicks(app);
  await app.page.evaluate(() =>
    document.getAnimations().forEach((a) => (a.effect?.getComputedTiming().endTime === Infinity ? a.play() : a.finish())),
  );
  await app.page.click('[data-current="true"] [data-testid="carousel-slide-link"]');
  expect(await opened(3)).toMatch(/\/promo-1$/);
});

test("keyboard focus follows the carousel: to the new slide's link, else to Next, never left on a hidden slide", async () => {
  // Slides: track artwork, Banner 1, Banner 2, then the history's artwork (no links).
  const app = await openApp({ fetchJson: { "/promotion/ads.json": promotions({ banners: [banner(1), banner(2)] }) } });
  await holdCarouselTimer(app);
  await app.until(() => document.querySelectorAll('[data-testid="carousel-slide-link"]').length === 2);
  const focused = () =>
    app.page.evaluate(() => {
      const el = document.activeElement as HTMLElement;
      return { id: el.dataset.testid, current: el.closest("[data-current]")?.getAttribute("data-current") ?? null };
    });

  // Focus elsewhere on the page is left alone.
  await app.page.focus('[data-testid="hero-play"]');
  await stepCarousel(app);
  await app.waitAttr("carousel", "data-position", "1");
  expect(await focused()).toEqual({ id: "hero-play", current: null });

  // On Banner 1's link when the timer moves on: the focus goes to Banner 2's link,
  // and Enter opens Banner 2, the one on screen.
  await app.page.focus('[data-current="true"] [data-testid="carousel-slide-link"]');
  await stepCarousel(app);
  await app.waitAttr("carousel", "data-position", "2");
  expect(await focused()).toEqual({ id: "carousel-slide-link", current: "true" });
  await app.page.keyboard.press("Enter");
  await app.until(() => (window as any).__hostCalls.some((c: any) => c.cmd === "shell:open"));
  expect((await app.calls("shell:open")).map((c) => c.args?.url)).toEqual([expect.stringMatching(/\/promo-2$/)]);

  // The next slide is a track without a link: the focus waits on Next.
  await stepCarousel(app);
  await app.waitAttr("carousel", "data-position", "3");
  expect(await focused()).toEqual({ id: "carousel-next", current: null });
  await app.page.keyboard.press("Enter");
  await app.waitAttr("carousel", "data-position", "4");
  expect(await app.calls("shell:open")).toHaveLength(1);
});
