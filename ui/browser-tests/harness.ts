// Opens the built page in a fresh incognito context of the shared browser with
// a fake host, fake audio and canned station documents. One call per test.
import { inject, onTestFinished } from "vitest";
import puppeteer, { type Browser, type Page, type HTTPRequest } from "puppeteer-core";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { installFakes, type FakeHostConfig, type HostCall } from "./fake-host";

const here = fileURLToPath(new URL(".", import.meta.url));
export const fixture = <T = any>(name: string): T => JSON.parse(readFileSync(join(here, "fixtures", name), "utf8"));
/** The station profile the bundle is built with (the same choice as vite.config.ts). */
export const station = JSON.parse(
  readFileSync(join(here, "..", "..", "station", `${process.env.ILVO_STATION ?? "demo"}.json`), "utf8"),
);

export const hosts = station.hosts as { radioServer: string; streamProxy: string; website: string };
export const NOW_PLAYING_PATH = "/api/nowplaying/ilvo-fm";

// Waits are generous: the suite shares two cores with compilers and other runs.
const WAIT = 20_000;

// 1×1 warm-orange PNG for every picture address the page asks for.
const PIXEL = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGM4Eqf0HwAE8AJFzeZIbAAAAABJRU5ErkJggg==",
  "base64",
);

export interface AppOptions extends Partial<FakeHostConfig> {
  /** Location fragment, e.g. "#/mini". */
  hash?: string;
  /** Body of the now-playing service; null answers 503. */
  nowPlaying?: unknown;
  viewport?: { width: number; height: number };
  /** Addresses starting with one of these are refused, as by a server that is down. */
  unreachable?: string[];
}

let shared: Browser | null = null;
async function browser(): Promise<Browser> {
  if (!shared || !shared.connected) shared = await puppeteer.connect({ browserWSEndpoint: inject("wsEndpoint") });
  return shared;
}

export class App {
  readonly logs: string[] = [];
  constructor(
    readonly page: Page,
    readonly url: string,
  ) {}

  sel(testId: string): string {
    return `[data-testid="${testId}"]`;
  }
  /** Waits for the element and gives its trimmed text. */
  async text(testId: string): Promise<string> {
    const el = await this.page.waitForSelector(this.sel(testId), { timeout: WAIT });
    return ((await el!.evaluate((n) => (n as HTMLElement).innerText ?? n.textContent)) ?? "").trim();
  }
  async exists(testId: string): Promise<boolean> {
    return (await this.page.$(this.sel(testId))) !== null;
  }
  async click(testId: string): Promise<void> {
    const el = await this.page.waitForSelector(this.sel(testId), { timeout: WAIT });
    await el!.click();
  }
  async attr(testId: string, name: string): Promise<string | null> {
    const el = await this.page.waitForSelector(this.sel(testId), { timeout: WAIT });
    return el!.evaluate((n, a) => n.getAttribute(a), name);
  }
  /** Polls `fn` in the page until it gives a truthy value. */
  async until<T>(fn: () => T, timeout = WAIT): Promise<void> {
    await this.page.waitForFunction(fn, { timeout, polling: 50 });
  }
  /** Waits until the element's text equals `want` (or matches it). */
  async waitText(testId: string, want: string | RegExp, timeout = WAIT): Promise<void> {
    const sel = this.sel(testId);
    const src = typeof want === "string" ? { s: want } : { r: want.source, f: want.flags };
    await this.page
      .waitForFunction(
        (sel, src) => {
          const n = document.querySelector(sel) as HTMLElement | null;
          if (!n) return false;
          const t = (n.innerText ?? "").trim();
          return "s" in src ? t === src.s : new RegExp(src.r!, src.f).test(t);
        },
        { timeout, polling: 50 },
        sel,
        src as { s?: string; r?: string; f?: string },
      )
      .catch(async (e) => {
        const got = await this.page.$eval(sel, (n) => (n as HTMLElement).innerText).catch(() => "<missing>");
        throw new Error(`${sel}: wanted ${String(want)}, got ${JSON.stringify(got)} (${(e as Error).message})`);
      });
  }
  /** Waits until the element's attribute has the value (null: until it is absent). */
  async waitAttr(testId: string, name: string, want: string | null, timeout = WAIT): Promise<void> {
    const sel = this.sel(testId);
    await this.page
      .waitForFunction((sel, name, want) => document.querySelector(sel)?.getAttribute(name) === want, { timeout, polling: 50 }, sel, name, want)
      .catch(async (e) => {
        const got = await this.page.$eval(sel, (n, a) => n.getAttribute(a), name).catch(() => "<missing>");
        throw new Error(`${sel} [${name}]: wanted ${String(want)}, got ${JSON.stringify(got)} (${(e as Error).message})`);
      });
  }
  /** Waits until the element is gone (or never appears). */
  async waitGone(testId: string, timeout = WAIT): Promise<void> {
    await this.page.waitForSelector(this.sel(testId), { hidden: true, timeout });
  }
  /** Sets a range input's value the way a user's drag does (input event). */
  async setRange(testId: string, value: number): Promise<void> {
    const el = await this.page.waitForSelector(this.sel(testId), { timeout: WAIT });
    await el!.evaluate((n, v) => {
      const input = n as HTMLInputElement;
      input.value = String(v);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    }, value);
  }
  /** Host commands the page has called so far (optionally only one name). */
  async calls(cmd?: string): Promise<HostCall[]> {
    const all = await this.page.evaluate(() => (window as any).__hostCalls ?? []);
    return cmd ? all.filter((c: HostCall) => c.cmd === cmd) : all;
  }
  /** Delivers a host event to the page's listeners. */
  async emit(event: string, payload: unknown): Promise<void> {
    await this.page.evaluate((e, p) => (window as any).__hostEmit(e, p), event, payload as any);
  }
  async listenerCount(event: string): Promise<number> {
    return this.page.evaluate((e) => (window as any).__hostListenerCount?.(e) ?? 0, event);
  }
  /** Dispatches a media event ("playing", "waiting", "pause", …) on the page's audio elements. */
  async audioEvent(name: string): Promise<void> {
    await this.page.evaluate((n) => (window as any).__fakeAudio.fire(n), name);
  }
  /** Stops the page's Date.now where it is; only advanceClock moves it then. */
  async freezeClock(): Promise<void> {
    await this.page.evaluate(() => (window as any).__fakeClock.freeze());
  }
  async advanceClock(ms: number): Promise<void> {
    await this.page.evaluate((m) => (window as any).__fakeClock.advance(m), ms);
  }
  async storage(): Promise<Record<string, string>> {
    return this.page.evaluate(() => ({ ...localStorage }));
  }
  async reload(): Promise<void> {
    await this.page.reload({ waitUntil: "domcontentloaded" });
  }
  /** A deliberate screenshot, kept for people to look at. */
  async shot(name: string, opts: { transparent?: boolean } = {}): Promise<string> {
    const path = join(inject("screenshotDir"), `${name}.png`);
    await this.page.evaluate(() => document.fonts.ready.then(() => undefined));
    // Fades and transitions under way end first (within a second), so the
    // picture shows the screen at rest rather than halfway through a fade.
    const settled = this.page.evaluate(() =>
      Promise.all(
        document
          .getAnimations()
          .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity)
          .map((a) => a.finished.catch(() => undefined)),
      ).then(() => undefined),
    );
    await Promise.race([settled, new Promise((resolve) => setTimeout(resolve, 1000))]);
    await this.page.screenshot({ path, omitBackground: opts.transparent ?? false });
    return path;
  }
}

const DEFAULTS: FakeHostConfig = {
  bridge: true,
  platform: "win32",
  osPlatform: "windows",
  autostart: false,
  fetchJson: {},
  storage: null,
  audio: "auto",
};

/**
 * Opens the page. The context is closed when the test ends; a failing test
 * leaves a screenshot named after it in the screenshot folder.
 */
export async function openApp(opts: AppOptions = {}): Promise<App> {
  const b = await browser();
  const context = await b.createBrowserContext();
  const page = await context.newPage();
  const cfg: FakeHostConfig = {
    ...DEFAULTS,
    ...opts,
    fetchJson: {
      "/desktop/config.json": { fail: "HTTP 404 Not Found" },
      "/promotion/ads.json": fixture("promotions.json"),
      ...(opts.fetchJson ?? {}),
    },
  };
  const nowPlaying = opts.nowPlaying === undefined ? fixture("now-playing.json") : opts.nowPlaying;
  const mini = (opts.hash ?? "").startsWith("#/mini");
  await page.setViewport(opts.viewport ?? (mini ? { width: 340, height: 120 } : { width: 1280, height: 800 }));
  await page.evaluateOnNewDocument(installFakes, cfg);

  const base = inject("baseUrl");
  await page.setRequestInterception(true);
  const unreachable = opts.unreachable ?? [];
  page.on("request", (req) =>
    unreachable.some((prefix) => req.url().startsWith(prefix))
      ? void req.abort("connectionrefused")
      : void answerRequest(req, base, nowPlaying),
  );

  const url = `${base}/index.html${opts.hash ?? ""}`;
  const app = new App(page, url);
  page.on("console", (m) => app.logs.push(`${m.type()}: ${m.text()}`));
  page.on("pageerror", (e) => app.logs.push(`pageerror: ${(e as Error).message}`));

  // One hook: the finished-hooks run before the failed-hooks, and the picture
  // must be taken before the context goes.
  onTestFinished(async ({ task }) => {
    if (task.result?.state === "fail") {
      const name = `FAILED-${task.name.replace(/[^\w.-]+/g, "_").slice(0, 80)}`;
      await page.screenshot({ path: join(inject("screenshotDir"), `${name}.png`) }).catch(() => undefined);
      console.log(`[browser-tests] page log of "${task.name}":\n  ${app.logs.join("\n  ")}`);
    }
    await context.close().catch(() => undefined);
  });

  await page.goto(url, { waitUntil: "domcontentloaded" });
  return app;
}

async function answerRequest(req: HTTPRequest, base: string, nowPlaying: unknown): Promise<void> {
  const url = req.url();
  if (url.startsWith(base) || url.startsWith("data:") || url.startsWith("blob:")) return req.continue();
  const cors = { "access-control-allow-origin": "*" };
  if (url.startsWith(hosts.radioServer + NOW_PLAYING_PATH)) {
    if (nowPlaying === null) return req.respond({ status: 503, headers: cors, body: "" });
    return req.respond({ status: 200, headers: cors, contentType: "application/json", body: JSON.stringify(nowPlaying) });
  }
  if (/\.(png|jpe?g|gif|webp)(\?|$)/i.test(url) || req.resourceType() === "image") {
    return req.respond({ status: 200, headers: cors, contentType: "image/png", body: PIXEL });
  }
  if (req.resourceType() === "document" && req.frame()?.parentFrame()) {
    // Embedded station pages: a plain stand-in document.
    return req.respond({ status: 200, contentType: "text/html", body: `<html><body>embedded ${url}</body></html>` });
  }
  return req.abort("connectionrefused");
}
