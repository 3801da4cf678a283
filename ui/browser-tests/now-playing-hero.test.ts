import { expect, test } from "vitest";
import { fixture, openApp } from "./harness";
import { bidiEnds, waitContent } from "./screens";

test("before the first answer the hero shows the station, and the play button follows the stream", async () => {
  const app = await openApp({ nowPlaying: null, audio: "hold", fetchJson: { "/promotion/ads.json": { version: 1 } } });
  await app.page.waitForSelector('[data-testid="hero"]');
  expect(await app.text("hero-title")).toBe("Ilvo FM");
  expect(await app.text("hero-artist")).toBe("Lunvar");
  expect(await app.exists("hero-artwork-placeholder")).toBe(true);
  expect(await app.exists("hero-listeners")).toBe(false);
  expect(await app.exists("hero-album")).toBe(false);
  expect(await app.exists("hero-playing-badge")).toBe(false);
  // No track art, no banners: no carousel; no history: no strip.
  expect(await app.exists("carousel-section")).toBe(false);
  expect(await app.exists("recently-played")).toBe(false);
  // The spectrum keeps its full width; the narrower panel cuts it rather than squeezing it.
  const fit = await app.page.evaluate(() => {
    const panel = document.querySelector(".hero-visualizer")!;
    const canvas = panel.querySelector("canvas")!;
    return { canvas: canvas.getBoundingClientRect().width, panel: panel.getBoundingClientRect().width, clip: getComputedStyle(panel).overflowX };
  });
  expect(fit).toMatchObject({ canvas: 1002, clip: "hidden" });
  expect(fit.panel).toBeLessThan(1000);

  await waitContent(app, "hero-play", "Play Live");
  await app.click("hero-play");
  // Loading: the button waits for the stream.
  await app.until(() => (document.querySelector('[data-testid="hero-play"]') as HTMLButtonElement).disabled);
  await app.audioEvent("playing");
  await waitContent(app, "hero-play", "Pause Stream");
  expect(await app.attr("hero-play", "disabled")).toBeNull();
  await waitContent(app, "hero-playing-badge", "Playing");
});

test("one listener reads \"1 listeners\"; no album line without an album", async () => {
  const doc = fixture("now-playing.json");
  doc.listeners.current = 1;
  doc.now_playing.song.album = "";
  const app = await openApp({ nowPlaying: doc });
  await app.waitText("hero-listeners", "1 listeners");
  expect(await app.exists("hero-album")).toBe(false);
  expect(await app.exists("hero-artwork-image")).toBe(true);
});

test("long unbroken title, artist and album wrap inside the details column instead of being cut", async () => {
  const doc = fixture("now-playing.json");
  doc.now_playing.song.title = "Orin_and_the_Low_Tide_-_Ferry_at_Dusk_(Extended_Session)_Recorded_Live_at_the_Valley_Hall";
  doc.now_playing.song.artist = "Orin_and_the_Low_Tide_featuring_the_Lunvar_Valley_Harbour_Choir_and_String_Quartet";
  doc.now_playing.song.album = "Ferry_at_Dusk_(Extended_Sessions_and_Live_Recordings_from_the_Valley_Hall,_Volume_Two)";
  const app = await openApp({ nowPlaying: doc, viewport: { width: 1000, height: 800 } });
  await app.waitText("hero-title", doc.now_playing.song.title);
  const fit = await app.page.evaluate(() => {
    const column = document.querySelector(".hero-details")!.getBoundingClientRect();
    return ["hero-title", "hero-artist", "hero-album"].map((id) => {
      const el = document.querySelector(`[data-testid="${id}"]`) as HTMLElement;
      const range = document.createRange();
      range.selectNodeContents(el);
      const text = range.getBoundingClientRect();
      const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.bottom))).size;
      return { id, inside: text.right <= column.right + 0.5 && el.scrollWidth <= el.clientWidth, wraps: lines > 1 };
    });
  });
  expect(fit).toEqual([
    { id: "hero-title", inside: true, wraps: true },
    { id: "hero-artist", inside: true, wraps: true },
    { id: "hero-album", inside: true, wraps: true },
  ]);
});

test("names beyond basic latin are drawn in the player's own faces, fetched only when such a name shows", async () => {
  const loadedExt = (app: Awaited<ReturnType<typeof openApp>>) =>
    app.page.evaluate(() =>
      [...document.fonts].filter((f) => f.unicodeRange.startsWith("U+100") && f.status === "loaded").map((f) => f.family),
    );
  const plain = await openApp();
  await plain.waitText("hero-title", "River of Lanterns");
  await plain.page.evaluate(() => document.fonts.ready);
  expect(await loadedExt(plain)).toEqual([]);

  const doc = fixture("now-playing.json");
  doc.now_playing.song.title = "Rusalka: Měsíčku na nebi hlubokém";
  doc.now_playing.song.artist = "Antonín Dvořák";
  const app = await openApp({ nowPlaying: doc });
  await app.waitText("hero-artist", "Antonín Dvořák");
  await app.page.evaluate(() => document.fonts.ready);
  const families = await loadedExt(app);
  expect(families.some((f) => f.includes("Cormorant Garamond"))).toBe(true); // the title
  expect(families.some((f) => f.includes("DM Sans"))).toBe(true); // the artist
});

test("a right-to-left title reads right to left in the hero, the player bar, the carousel and the history", async () => {
  const doc = fixture("now-playing.json");
  doc.now_playing.song.title = "מה קורה?";
  doc.now_playing.song.artist = "מה קורה?";
  doc.song_history = [{ ...doc.song_history[0], song: { ...doc.song_history[0].song, title: "מה קורה?" } }];
  const app = await openApp({ nowPlaying: doc });
  await waitContent(app, "hero-title", "מה קורה?");
  // The question mark ends the sentence, at its left; the line itself stays left-aligned.
  const ends = (id: string) => bidiEnds(app, id);
  // The track's slide leads the carousel; its second line is the artist.
  for (const id of ["hero-title", "player-title", "carousel-slide-subtitle"]) {
    const { mark, first, box } = await ends(id);
    expect(mark, id).toBeLessThan(first);
    expect(mark - box, id).toBeLessThan(2);
  }
  await app.click("tab-history");
  await app.page.waitForSelector('[data-testid="history-title"]');
  const history = await ends("history-title");
  expect(history.mark).toBeLessThan(history.first);
});
