import type { SerializedAXNode } from "puppeteer-core";
import { expect, test } from "vitest";
import { openApp, type App, type AppOptions } from "./harness";
import { holdCarouselTimer, nowPlayingWithHistory, openTab } from "./screens";

// What a screen reader is given: the page's accessibility tree as Chromium
// builds it, and the focus ring that keyboard users follow.

/** The accessibility node of one element (its subtree included). */
async function ax(app: App, testId: string): Promise<SerializedAXNode> {
  const el = await app.page.waitForSelector(app.sel(testId), { timeout: 20_000 });
  const node = await app.page.accessibility.snapshot({ root: el!, interestingOnly: false });
  if (!node) throw new Error(`${testId}: not in the accessibility tree`);
  return node;
}

/**
 * The texts a screen reader reads, in document order: the static texts of the
 * page's tree without its hidden parts (texts inside controls are their names
 * and left out). `within` picks the subtree of the first node it accepts.
 */
async function texts(app: App, within?: (n: SerializedAXNode) => boolean): Promise<string[]> {
  const tree = await app.page.accessibility.snapshot({ interestingOnly: true });
  const find = (n: SerializedAXNode): SerializedAXNode | undefined =>
    within!(n) ? n : n.children?.map(find).find((x) => x !== undefined);
  const out: string[] = [];
  const walk = (n: SerializedAXNode) => {
    if (n.role === "StaticText" && n.name) out.push(n.name);
    n.children?.forEach(walk);
  };
  const start = tree && within ? find(tree) : tree;
  if (start) walk(start);
  return out;
}

const focusedId = (app: App) => app.page.evaluate(() => document.activeElement?.getAttribute("data-testid") ?? document.activeElement?.tagName);
const BAND = "rgb(141, 211, 237)";
/** The element's shadow once its transition is over. */
async function shadowOf(app: App, selector: string): Promise<string> {
  await app.page.$eval(selector, (n) => Promise.all(n.getAnimations().map((a) => a.finished)));
  return app.page.$eval(selector, (n) => getComputedStyle(n).boxShadow);
}

const track = (title: string, artist: string) =>
  JSON.stringify({
    isPlaying: false,
    isLoading: false,
    isBuffering: false,
    volume: 0.7,
    isMuted: false,
    nowPlaying: { title, artist, album: "", artUrl: "", isLive: false, listeners: 3, stationName: "Ilvo FM" },
  });

const cases: { name: string; open: AppOptions; check: (app: App) => Promise<void> }[] = [
  {
    name: "keyboard focus on a dark ground gets a light band inside the ring, kept with a button's own shadow; a click shows none",
    open: {},
    check: async (app) => {
      await app.waitText("player-title", "River of Lanterns");
      await app.page.focus(app.sel("tab-home"));
      await app.page.keyboard.press("Tab");
      expect(await focusedId(app)).toBe("tab-schedule");
      expect(await shadowOf(app, app.sel("tab-schedule"))).toContain(BAND);
      await app.page.focus(app.sel("player-play"));
      await app.page.keyboard.down("Shift");
      await app.page.keyboard.press("Tab");
      await app.page.keyboard.up("Shift");
      await app.page.keyboard.press("Tab");
      expect(await focusedId(app)).toBe("player-play");
      const play = await shadowOf(app, app.sel("player-play"));
      expect(play).toContain(BAND);
      expect(play).toContain("rgba(26, 128, 196, 0.2)");

      await app.click("tab-history");
      expect(await shadowOf(app, app.sel("tab-history"))).toBe("none");
      // The dialog box that takes the focus keeps its own look.
      await app.page.focus(app.sel("control-sleep"));
      await app.page.keyboard.press("Enter");
      await app.page.waitForSelector(".sd-box");
      expect(await app.page.evaluate(() => document.activeElement?.classList.contains("sd-box"))).toBe(true);
      expect(await shadowOf(app, ".sd-box")).not.toContain(BAND);
    },
  },
  {
    name: "sidebar: the theme switch is a switch; the sleep button says its minutes in words, not the pill",
    open: {},
    check: async (app) => {
      expect(await ax(app, "theme-switch")).toMatchObject({ role: "switch", name: "Dark theme", checked: true });
      await app.click("theme-switch");
      await app.waitText("theme-label", "Light");
      expect((await ax(app, "theme-switch")).checked).toBe(false);

      await app.freezeClock();
      expect(await ax(app, "control-sleep")).toMatchObject({ name: "Sleep Timer", haspopup: "dialog" });
      await app.click("control-sleep");
      await app.click("sleep-quick-15");
      await app.waitText("sleep-pill", "15m");
      // The engine puts a space between the label and the hidden words.
      expect((await ax(app, "control-sleep")).name?.replace(/\s+,/, ",")).toBe("Sleep Timer, 15 minutes left");
    },
  },
  {
    name: "main window: the new track is announced politely once; the listener count is read as words",
    open: {},
    check: async (app) => {
      await app.waitText("player-title", "River of Lanterns");
      expect(await ax(app, "track-announcer")).toMatchObject({ role: "status", live: "polite", atomic: true });
      expect(await app.text("track-announcer")).toBe("Now playing: River of Lanterns by Mira Talven");
      expect(await app.page.$$eval('[role="status"]', (n) => n.length)).toBe(1);
      const bar = await texts(app, (n) => n.role === "region" && n.name === "Player");
      expect(bar.join(" | ")).toContain("LIVE | 12 listeners");
      expect(bar).not.toContain("·");
      // The volume is the slider's value; the percentage beside it is not read again.
      expect(bar).not.toContain("70%");
      expect(await ax(app, "player-volume")).toMatchObject({ role: "slider", name: "Volume" });
      expect(await ax(app, "player-bar")).toMatchObject({ role: "region", name: "Player" });
    },
  },
  {
    name: "mini window: nothing said before the first state, then each new track; its own document title",
    open: { hash: "#/mini" },
    check: async (app) => {
      await app.page.waitForSelector(app.sel("mini-player"));
      expect(await app.page.title()).toBe("Ilvo FM — Mini Player");
      expect(await app.page.$eval(app.sel("track-announcer"), (n) => n.textContent)).toBe("");
      await app.emit("radio-state", track("River of Lanterns", "Mira Talven"));
      await app.waitText("track-announcer", "Now playing: River of Lanterns by Mira Talven");
      await app.emit("radio-state", track("Salt Road", "Oren Vey"));
      await app.waitText("track-announcer", "Now playing: Salt Road by Oren Vey");
      // The same track with another listener count (what most polls bring) says nothing.
      await app.page.$eval(app.sel("track-announcer"), (n) => {
        const w = window as unknown as { __announced: number };
        w.__announced = 0;
        new MutationObserver((records) => (w.__announced += records.length)).observe(n, {
          subtree: true,
          childList: true,
          characterData: true,
        });
      });
      const recount = JSON.parse(track("Salt Road", "Oren Vey"));
      recount.nowPlaying.listeners = 9;
      await app.emit("radio-state", JSON.stringify(recount));
      await app.emit("radio-state", track("Salt Road", "Oren Vey"));
      await app.page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
      expect(await app.page.evaluate(() => (window as unknown as { __announced: number }).__announced)).toBe(0);
      expect(await ax(app, "track-announcer")).toMatchObject({ role: "status", live: "polite" });
    },
  },
  {
    name: "play buttons while connecting: named \"Connecting\", busy, still disabled",
    open: { audio: "hold" },
    check: async (app) => {
      await app.waitText("player-title", "River of Lanterns");
      expect(await ax(app, "player-play")).toMatchObject({ name: "Play", keyshortcuts: "Space" });
      expect((await ax(app, "player-mute")).keyshortcuts).toBe("M");
      await app.click("player-play");
      await app.waitAttr("player-play", "data-glyph", "loading");
      for (const id of ["player-play", "hero-play"]) {
        expect(await ax(app, id)).toMatchObject({ name: "Connecting", busy: true, disabled: true });
      }
      await app.audioEvent("playing");
      await app.waitAttr("player-play", "data-glyph", "pause");
      expect((await ax(app, "player-play")).name).toBe("Pause");
      expect((await ax(app, "hero-play")).name).toBe("PAUSE STREAM"); // as the style sheet shows it
    },
  },
  {
    // The engine drops the focus onto the body while a button is disabled.
    name: "a play button pressed from the keyboard has the focus again once the stream plays",
    open: { audio: "hold" },
    check: async (app) => {
      await app.waitText("player-title", "River of Lanterns");
      for (const id of ["player-play", "hero-play"]) {
        await app.page.focus(app.sel(id));
        await app.page.keyboard.press("Enter");
        await app.waitAttr("player-play", "data-glyph", "loading");
        await app.audioEvent("playing");
        await app.waitAttr("player-play", "data-glyph", "pause");
        expect(await focusedId(app)).toBe(id);
        await app.page.keyboard.press("Enter");
        await app.waitAttr("player-play", "data-glyph", "play");
      }
    },
  },
  {
    name: "the mini player's play button has the focus again once the start it waited for ends",
    open: { hash: "#/mini" },
    check: async (app) => {
      const state = (over: Record<string, boolean>) => JSON.stringify({ ...JSON.parse(track("River of Lanterns", "Mira Talven")), ...over });
      await app.page.waitForSelector(app.sel("mini-player"));
      await app.page.focus(app.sel("mini-play"));
      await app.emit("radio-state", state({ isLoading: true }));
      await app.waitAttr("mini-play", "data-glyph", "loading");
      await app.emit("radio-state", state({ isPlaying: true }));
      await app.waitAttr("mini-play", "data-glyph", "pause");
      expect(await focusedId(app)).toBe("mini-play");
    },
  },
  {
    name: "the sleep timer running out under the focused \"Cancel Timer\" leaves the focus in the open dialog",
    open: {},
    check: async (app) => {
      await app.freezeClock();
      await app.click("control-sleep");
      await app.click("sleep-quick-5");
      await app.click("control-sleep");
      await app.page.focus(app.sel("sleep-cancel"));
      await app.advanceClock(5 * 60 * 1000);
      await app.waitGone("sleep-active");
      expect(await focusedId(app)).toBe("sleep-dialog");
    },
  },
  {
    name: "home: notices read once, the carousel and its slides named, the shown dot current, ad buttons told apart",
    open: {},
    check: async (app) => {
      await holdCarouselTimer(app);
      await app.page.waitForSelector(app.sel("carousel-next"));
      const all = (await texts(app)).join("\n");
      expect(all.split("New: evening ambient hour").length - 1).toBe(1);

      expect(await ax(app, "carousel")).toMatchObject({ role: "region", roledescription: "carousel", name: "Now, Recent & Promotions" });
      await app.page.click('[data-testid="carousel-dot"]:nth-child(2)');
      await app.waitAttr("carousel", "data-position", "1");
      const dots = await app.page.$$eval(app.sel("carousel-dot"), (n) => n.map((d) => d.getAttribute("aria-current")));
      expect(dots).toEqual([null, "true", ...dots.slice(2).map(() => null)]);
      const slide = await app.page.$eval('[data-current="true"]', (n) => [n.getAttribute("role"), n.getAttribute("aria-label")]);
      expect(slide).toEqual(["group", `2 of ${dots.length}`]);
      expect((await ax(app, "carousel-next")).name).toBe("Next slide");

      expect(await ax(app, "ad-card-button")).toMatchObject({ name: "Visit", description: "Lunvar Bakery" });
    },
  },
  {
    name: "the recently-played strip is a named stop in the tab order",
    open: { nowPlaying: nowPlayingWithHistory(8) },
    check: async (app) => {
      await app.until(() => document.querySelectorAll('[data-testid="recent-card"]').length === 8);
      expect(await app.attr("recent-row", "tabindex")).toBe("0");
      expect(await ax(app, "recent-row")).toMatchObject({ role: "region", name: "RECENTLY PLAYED" });
      await app.page.focus(app.sel("recent-row"));
      await app.page.keyboard.press("ArrowRight");
      await app.until(() => document.querySelector('[data-testid="recent-row"]')!.scrollLeft > 0);
    },
  },
  {
    name: "history rows: each position is read once, before its title (the list draws no numbers of its own)",
    open: { nowPlaying: nowPlayingWithHistory(3) },
    check: async (app) => {
      await openTab(app, "history");
      await app.page.waitForSelector(app.sel("history-row"));
      const read = await texts(app);
      for (const n of [1, 2, 3]) {
        const at = read.indexOf(`Track ${n}`);
        expect(at).toBeGreaterThan(0);
        expect(read[at - 1]).toBe(String(n));
        expect(read[at - 2]).not.toBe(String(n));
      }
    },
  },
  {
    name: "settings: Clear names its cache; hiding the developer options hands the focus to the version line",
    open: { storage: { ilvo_dev_unlocked: "1" } },
    check: async (app) => {
      await openTab(app, "settings");
      expect((await ax(app, "clear-cache")).name).toBe("Clear cache");
      await app.page.focus(app.sel("hide-dev-options"));
      await app.page.keyboard.press("Enter");
      await app.waitGone("dev-options");
      expect(await focusedId(app)).toBe("version-line");
    },
  },
];

test.each(cases)("$name", async ({ open, check }) => {
  await check(await openApp(open));
});
