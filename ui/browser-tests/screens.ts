// Helpers for the screen tests (Now Playing, Schedule, History, Settings,
// update check): station documents shaped like the real services' answers.
import { fixture, hosts, station, type App } from "./harness";

/** The built-in social addresses, in the order the sidebar and Settings show their buttons. */
export const builtInSocial = {
  website: `${station.hosts.website}/`,
  facebook: station.social.facebook,
  instagram: station.social.instagram,
  android: station.social.googlePlay,
  hosting: station.social.hosting,
};

export type TabId = "home" | "schedule" | "history" | "settings";

export async function openTab(app: App, tab: TabId): Promise<void> {
  await app.click(`tab-${tab}`);
}

/** The now-playing fixture with `count` history entries (every third without artwork). */
export function nowPlayingWithHistory(count: number): any {
  const doc = fixture("now-playing.json");
  const base = 1765797050;
  doc.song_history = Array.from({ length: count }, (_, i) => ({
    sh_id: 40210 - i,
    played_at: base - i * 240,
    duration: 240,
    song: {
      id: `h${i + 1}`,
      artist: `Artist ${i + 1}`,
      title: `Track ${i + 1}`,
      album: "",
      art: i % 3 === 1 ? "" : `${hosts.radioServer}/api/station/ilvo-fm/art/h${i + 1}.jpg`,
    },
  }));
  return doc;
}

/**
 * Makes the page write times as a US English locale in UTC does, whatever the
 * machine's own settings. Reloads the page.
 */
export async function pinTimeFormat(app: App): Promise<void> {
  await app.page.emulateTimezone("UTC");
  const cdp = await app.page.createCDPSession();
  await cdp.send("Emulation.setLocaleOverride", { locale: "en-US" });
  await app.reload();
}

/**
 * Title, artist and time of each history entry as the screens should show
 * them after `pinTimeFormat` (every entry of `nowPlayingWithHistory` lies in
 * the morning, UTC).
 */
export function shownEntries(doc: any): string[][] {
  return doc.song_history.map((e: any) => [
    e.song.title,
    e.song.artist,
    `${new Date(e.played_at * 1000).toISOString().slice(11, 19).replace(/^0/, "")} AM`,
  ]);
}

/** The texts of the given parts of every element matching `rowSelector`, spaces made plain. */
export async function rowTexts(app: App, rowSelector: string, parts: string[]): Promise<string[][]> {
  return app.page.$$eval(
    rowSelector,
    (rows, parts) =>
      rows.map((row) => parts.map((p) => (row.querySelector(p)?.textContent ?? "<missing>").replace(/\s+/g, " ").trim())),
    parts,
  );
}

/** A promotions document with the given lists (entries active unless they say otherwise). */
export function promotions(parts: { notices?: unknown[]; banners?: unknown[]; ads?: unknown[] }): unknown {
  const active = (list?: unknown[]) => list?.map((e) => ({ active: true, ...(e as object) }));
  return { version: 1, notices: active(parts.notices), banners: active(parts.banners), ads: active(parts.ads) };
}

export function banner(n: number, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: `b${n}`,
    imageUrl: `${hosts.website}/promotion/banner-${n}.jpg`,
    title: `Banner ${n}`,
    subtitle: `Banner subtitle ${n}`,
    linkUrl: `${hosts.website}/promo-${n}`,
    ...extra,
  };
}

/**
 * Answers the update endpoint inside the page. Install it before the Settings
 * tab opens; every request address is kept in window.__updateRequests.
 */
export async function answerUpdateCheck(app: App, body: unknown, status = 200): Promise<void> {
  await app.page.evaluate(
    (payload, code) => {
      const w = window as any;
      const realFetch = window.fetch.bind(window);
      w.__updateRequests = [];
      window.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
        const url = String(input instanceof Request ? input.url : input);
        if (!url.includes("/api/update.php")) return realFetch(input, init);
        w.__updateRequests.push(url);
        return Promise.resolve(new Response(JSON.stringify(payload), { status: code }));
      };
    },
    body as any,
    status,
  );
}

export async function updateRequests(app: App): Promise<string[]> {
  return app.page.evaluate(() => (window as any).__updateRequests ?? []);
}

/** Texts of every element with the test id, in document order. */
export async function texts(app: App, testId: string): Promise<string[]> {
  return app.page.$$eval(`[data-testid="${testId}"]`, (nodes) => nodes.map((n) => (n as HTMLElement).innerText.trim()));
}

export async function count(app: App, testId: string): Promise<number> {
  return (await app.page.$$(`[data-testid="${testId}"]`)).length;
}

/**
 * Waits until the element's own text (before any upper-casing by the style
 * sheet) equals `want`.
 */
export async function waitContent(app: App, testId: string, want: string): Promise<void> {
  await app.page
    .waitForFunction(
      (sel, w) => document.querySelector(sel)?.textContent?.trim() === w,
      { timeout: 10_000, polling: 50 },
      app.sel(testId),
      want,
    )
    .catch(async () => {
      const got = await app.page.$eval(app.sel(testId), (n) => n.textContent).catch(() => "<missing>");
      throw new Error(`${testId}: wanted ${JSON.stringify(want)}, got ${JSON.stringify(got)}`);
    });
}

/**
 * Holds the carousel's 5000 ms timer: from the next load on, such intervals
 * only run when the test calls `stepCarousel`. With `clicks`, the 350 ms
 * hand-over of clicks to a new slide is held too, until
 * `handOverCarouselClicks`. Reloads the page.
 */
export async function holdCarouselTimer(app: App, { clicks = false } = {}): Promise<void> {
  await app.page.evaluateOnNewDocument((holdClicks: boolean) => {
    const w = window as any;
    if (holdClicks) {
      const realTimeout = window.setTimeout.bind(window);
      const realClearTimeout = window.clearTimeout.bind(window);
      const handOvers = (w.__carouselHandOvers = new Map<number, () => void>());
      let id = 2_000_000;
      (window as any).setTimeout = (fn: () => void, ms?: number, ...rest: unknown[]) => {
        if (ms !== 350) return realTimeout(fn, ms, ...rest);
        handOvers.set(++id, fn);
        return id;
      };
      (window as any).clearTimeout = (t: number) => (handOvers.delete(t) ? undefined : realClearTimeout(t));
    }
    const realSet = window.setInterval.bind(window);
    const realClear = window.clearInterval.bind(window);
    const held = new Map<number, () => void>();
    let next = 1_000_000;
    w.__carouselTicks = held;
    (window as any).setInterval = (fn: () => void, ms?: number, ...rest: unknown[]) => {
      if (ms !== 5000) return realSet(fn, ms, ...rest);
      held.set(++next, fn);
      return next;
    };
    (window as any).clearInterval = (id: number) => (held.delete(id) ? undefined : realClear(id));
  }, clicks);
  await app.reload();
}

/**
 * Runs the held click hand-overs, as if half the cross-fade had passed: all of
 * them, or the `oldest` few (those of an earlier move).
 */
export async function handOverCarouselClicks(app: App, oldest?: number): Promise<void> {
  await app.page.evaluate((count?: number) => {
    const handOvers: Map<number, () => void> = (window as any).__carouselHandOvers;
    const due = [...handOvers.entries()].slice(0, count ?? handOvers.size);
    due.forEach(([id]) => handOvers.delete(id));
    due.forEach(([, fn]) => fn());
  }, oldest);
}

/** Runs every held carousel timer once, as if 5000 ms had passed. */
export async function stepCarousel(app: App): Promise<void> {
  await app.page.evaluate(() => {
    for (const fn of (window as any).__carouselTicks.values()) fn();
  });
}

/**
 * Where the last and the first character of an element's isolated (`<bdi>`)
 * text are drawn, and the element's own left edge: in right-to-left text the
 * sentence's closing mark stands left of its first letter.
 */
export async function bidiEnds(app: App, testId: string): Promise<{ mark: number; first: number; box: number }> {
  return app.page.$eval(app.sel(testId), (el) => {
    const text = el.querySelector("bdi")!.firstChild!;
    const at = (i: number) => {
      const range = document.createRange();
      range.setStart(text, i);
      range.setEnd(text, i + 1);
      return range.getBoundingClientRect().left;
    };
    return { mark: at(text.textContent!.length - 1), first: at(0), box: el.getBoundingClientRect().left };
  });
}
