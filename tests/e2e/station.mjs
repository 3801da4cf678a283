// The whole player against the demo station: the station started beside the
// player (as a child of the session, so its teardown is the session's), its
// test switches and request log, and probes into the player's page (its
// stores, the audio element, the audio server's sink inputs).
//
// Environment: ILVO_DEMO_STATION (the station executable, set by CTest; by
// default the one in the player's build folder).

import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { before } from "node:test";

import { MAIN_TITLE, executable, sleep, waitFor } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));

// The player is built for the demo profile, so the station must answer on
// exactly these loopback addresses.
export const profile = JSON.parse(readFileSync(path.join(here, "../../station/demo.json"), "utf8"));
export const RADIO = profile.hosts.radioServer;
export const PROXY = profile.hosts.streamProxy;
export const WEBSITE = profile.hosts.website;
export const NOW_PLAYING_URL = `${RADIO}/api/nowplaying/ilvo-fm`;

export const STREAM_ERROR = "Stream connection failed. Please try again.";

function stationExecutable() {
  const exe =
    process.env.ILVO_DEMO_STATION ||
    path.join(path.dirname(path.dirname(executable())), "tools/demo-station/ilvo-demo-station");
  if (!existsSync(exe)) throw new Error(`no demo station executable at ${exe}`);
  return exe;
}

export class DemoStation {
  constructor(session) {
    this.session = session;
  }

  // The profile's ports are fixed; another test on the machine may hold them
  // for a while (a scenario of another run, or a test's own stand-in server),
  // so a station that cannot bind is tried again for up to two minutes.
  async start() {
    const deadline = Date.now() + 120000;
    for (;;) {
      const child = this.session.spawnChild("demo-station", stationExecutable(), ["--quiet"]);
      const outcome = await waitFor(
        () => (child.output.includes("ilvo-demo-station ready:") ? "ready" : child.running ? null : "ended"),
        "the demo station to listen",
        20000,
        50,
      );
      if (outcome === "ready") {
        this.child = child;
        return this;
      }
      if (Date.now() > deadline) throw new Error(`the demo station did not start:\n${child.output}`);
      await sleep(1000);
    }
  }

  async #request(method, address) {
    const response = await fetch(address, { method, body: method === "POST" ? "" : undefined });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${address}: ${response.status} ${text}`);
    return JSON.parse(text);
  }

  // A test switch: control("nowplaying-503", { on: 1 }).
  control(name, params = {}) {
    const query = new URLSearchParams(params).toString();
    return this.#request("POST", `${WEBSITE}/__control/${name}${query ? `?${query}` : ""}`);
  }

  state() {
    return this.#request("GET", `${WEBSITE}/__control/state`);
  }

  // The stream requests the station has seen since the last clear.
  streamRequests() {
    return this.#request("GET", `${WEBSITE}/__control/requests`);
  }

  clearStreamRequests() {
    return this.#request("POST", `${WEBSITE}/__control/requests/clear`);
  }

  // The station's own now-playing document, as the player would read it.
  nowPlaying() {
    return this.#request("GET", NOW_PLAYING_URL);
  }
}

// A demo station for the enclosing `describe`, after useSession (the session
// tears it down with everything else).
export function useStation(session) {
  const station = new DemoStation(session);
  before(() => station.start());
  return station;
}

// ---- the player's page ----

// Finds the page's stores on its heap (they are module values, not globals) and
// keeps them as window.__e2e = { radio, ui, config } for later evaluations.
export async function exposeStores(page) {
  await waitFor(async () => {
    const prototype = await page.evaluateHandle(() => Object.prototype);
    const objects = await page.queryObjects(prototype);
    const found = await page.evaluate((list) => {
      const stores = list.filter((o) => {
        try {
          return typeof o.getState === "function" && typeof o.subscribe === "function";
        } catch {
          return false;
        }
      });
      const having = (key) =>
        stores.find((s) => {
          try {
            const state = s.getState();
            return state !== null && typeof state === "object" && key in state;
          } catch {
            return false;
          }
        });
      window.__e2e = { radio: having("togglePlay"), ui: having("setActiveTab"), config: having("init") };
      return Boolean(window.__e2e.radio && (window.__e2e.ui || location.hash.startsWith("#/mini")));
    }, objects);
    await objects.dispose();
    await prototype.dispose();
    return found;
  }, "the page's stores", 15000, 250);
}

// Plain fields of the radio store (plus the audio element's own view).
export function radioState(page) {
  return page.evaluate(() => {
    const s = window.__e2e.radio.getState();
    const el = s.audioElement;
    return {
      isPlaying: s.isPlaying,
      isLoading: s.isLoading,
      isBuffering: s.isBuffering,
      volume: s.volume,
      isMuted: s.isMuted,
      error: s.error,
      nowPlaying: s.nowPlaying,
      history: s.history,
      sleepTimer: { active: s.sleepTimer.active, remainingSeconds: s.sleepTimer.remainingSeconds },
      element: el ? { volume: el.volume, paused: el.paused, src: el.src, currentTime: el.currentTime } : null,
    };
  });
}

export function waitForRadio(page, predicate, what, timeoutMs = 20000) {
  return waitFor(async () => {
    const state = await radioState(page);
    return predicate(state) ? state : null;
  }, what, timeoutMs, 100);
}

// Waits until the element's clock has moved on by `seconds` from now and returns that state.
// It waits rather than sampling one fixed interval: on a loaded machine the audio output can
// hold back for a moment (notably just after playback starts), while a stopped stream never moves.
export async function waitForAudioToAdvance(page, seconds = 1, timeoutMs = 8000) {
  const start = (await radioState(page)).element.currentTime;
  return waitForRadio(page, (s) => s.element.currentTime >= start + seconds,
    `the audio to advance ${seconds} s from ${start.toFixed(2)} s`, timeoutMs);
}

// The text of the element with this data-testid, as rendered (CSS case applied), or null.
export function testIdText(page, id) {
  return page.evaluate((testId) => document.querySelector(`[data-testid="${testId}"]`)?.innerText ?? null, id);
}

export function testIdCount(page, id) {
  return page.evaluate((testId) => document.querySelectorAll(`[data-testid="${testId}"]`).length, id);
}

// A user's click on the element with this data-testid (real input events).
// With `closesPage` the click may take its own page away before the input
// call is answered, which is then no failure.
export async function clickTestId(page, id, { closesPage = false } = {}) {
  const element = await waitFor(() => page.$(`[data-testid="${id}"]`), `the element "${id}"`, 15000, 100);
  try {
    await element.click();
    await element.dispose();
  } catch (error) {
    if (!(closesPage && /Target closed|Session closed|detached/i.test(String(error)))) throw error;
  }
}

// The spectrum the analyser gives now: true when some bin is not zero.
export function analyserHasSignal(page) {
  return page.evaluate(() => {
    const analyser = window.__e2e.radio.getState().analyser;
    if (!analyser) return false;
    const bins = new Uint8Array(analyser.frequencyBinCount);
    analyser.getByteFrequencyData(bins);
    return bins.some((v) => v > 0);
  });
}

// Starts the player and waits for its main window and page, stores found.
export async function launchPlayer(session, args = []) {
  const player = await session.launch(args);
  const browser = await session.connect(player);
  const page = await session.page(browser, "/index.html");
  await exposeStores(page);
  if (!args.includes("--hidden")) {
    await waitFor(async () => (await session.windows(MAIN_TITLE)).length > 0, "the main window to map", 20000);
  }
  return { player, browser, page };
}

// ---- the audio server ----

// The player's sink inputs: pactl's blocks whose process belongs to the player's group.
export async function playerSinkInputs(session, player) {
  const text = await session.x("pactl", ["list", "sink-inputs"]);
  const stdout = execFileSync("ps", ["-e", "-o", "pid=,pgid="], { encoding: "utf8" });
  const group = new Set(
    stdout
      .split("\n")
      .map((line) => line.trim().split(/\s+/).map(Number))
      .filter(([, pgid]) => pgid === player.process.pid)
      .map(([pid]) => pid),
  );
  return text
    .split(/\n(?=Sink Input #)/)
    .filter((block) => block.startsWith("Sink Input #"))
    .map((block) => ({
      corked: /Corked:\s*yes/.test(block),
      pid: Number(/application\.process\.id = "(\d+)"/.exec(block)?.[1] ?? NaN),
      text: block,
    }))
    .filter((input) => group.has(input.pid));
}
