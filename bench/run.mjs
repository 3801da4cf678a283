// `make bench`: the player side by side with the engine floor (a bare Qt
// WebEngine page playing the same stream) and Goodvibes (a native GTK radio
// player), all under one private Xvfb display, one PulseAudio null sink and
// the demo station. Prints one table and writes docs/BENCHMARKS.md.
//
// Environment (set by the `bench` target): ILVO_EXE, ILVO_DEMO_STATION,
// ILVO_ENGINE_FLOOR, ILVO_UI_DIST. Knobs: BENCH_RUNS (paired runs of the
// four states, default 3), BENCH_STARTS (paired cold starts, default 7),
// BENCH_WINDOW_S (seconds per measured state, default 30), BENCH_OUT (the
// Markdown file; "-" writes none).

import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants as zlib } from "node:zlib";

import { Session, freePort, sleep, waitFor } from "../tests/e2e/harness.mjs";
import { DemoStation, PROXY, profile, exposeStores } from "../tests/e2e/station.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(here);

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const STARTS = Number(process.env.BENCH_STARTS ?? 7);
const WINDOW_S = Number(process.env.BENCH_WINDOW_S ?? 30);
const SETTLE_MS = 3000; // after a change of state, before the window opens
const LATENCY_S = 10;
const FLOOD_S = 3;
const OUT = process.env.BENCH_OUT ?? path.join(root, "docs/BENCHMARKS.md");
const STREAM_URL = `${PROXY}${profile.paths.streamProxy}`;
const CLK_TCK = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim()) || 100;

function need(name) {
  const value = process.env[name];
  if (!value || !existsSync(value)) throw new Error(`${name} does not name a file: ${value}`);
  return value;
}
const FLOOR_EXE = need("ILVO_ENGINE_FLOOR");
const PLAYER_EXE = need("ILVO_EXE");
const UI_DIST = need("ILVO_UI_DIST");

const log = (...parts) => console.error(`[bench ${new Date().toISOString().slice(11, 19)}]`, ...parts);

// ---- statistics ----

function median(values) {
  const list = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (!list.length) return NaN;
  const mid = list.length >> 1;
  return list.length % 2 ? list[mid] : (list[mid - 1] + list[mid]) / 2;
}

function percentile(values, p) {
  const list = [...values].sort((a, b) => a - b);
  if (!list.length) return NaN;
  return list[Math.min(list.length - 1, Math.ceil((p / 100) * list.length) - 1)];
}

// The median of the per-pair ratios, not the ratio of the medians: each pair
// ran back to back, so a busy minute on the machine hits both sides of it.
function pairedRatio(a, b) {
  const ratios = [];
  for (let i = 0; i < Math.min(a.length, b.length); i++) if (b[i] > 0) ratios.push(a[i] / b[i]);
  return median(ratios);
}

// ---- the process tree, from /proc ----

// Every process of a process group (the launched program and all its helpers).
function groupProcesses(pgid) {
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, "utf8");
    } catch {
      continue; // ended meanwhile
    }
    // Fields after the command name (which may hold spaces) in parentheses.
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(fields[2]) !== pgid) continue;
    let kind = "host";
    try {
      const type = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${name}/cmdline`, "utf8"));
      // Renderers are forked from the zygote and keep its command line.
      if (type) kind = type[1] === "zygote" ? "renderers" : type[1];
    } catch {
      /* ended meanwhile */
    }
    found.push({ pid: Number(name), kind, ticks: Number(fields[11]) + Number(fields[12]) });
  }
  return found;
}

function cpuTicks(pgid) {
  return new Map(groupProcesses(pgid).map((p) => [p.pid, p]));
}

// PSS of the group in KiB, in total and by process kind.
function pssKiB(pgid) {
  let total = 0;
  const byKind = {};
  for (const { pid, kind } of groupProcesses(pgid)) {
    try {
      const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const kib = Number(/^Pss:\s+(\d+) kB/m.exec(text)?.[1] ?? 0);
      total += kib;
      byKind[kind] = (byKind[kind] ?? 0) + kib;
    } catch {
      /* ended meanwhile */
    }
  }
  return { total, byKind };
}

// The one-minute load average at the end of each measured window.
const loadSamples = [];

// CPU seconds of the whole group over the window, and its PSS at the end.
async function measureState(pgid, label) {
  await sleep(SETTLE_MS);
  const before = cpuTicks(pgid);
  await sleep(WINDOW_S * 1000);
  const after = cpuTicks(pgid);
  let ticks = 0;
  const byKind = {};
  for (const [pid, p] of after) {
    const used = p.ticks - (before.get(pid)?.ticks ?? 0);
    ticks += used;
    byKind[p.kind] = (byKind[p.kind] ?? 0) + used / CLK_TCK;
  }
  const pss = pssKiB(pgid);
  loadSamples.push(os.loadavg()[0]);
  const pssByKind = Object.fromEntries(Object.entries(pss.byKind).map(([k, v]) => [k, v / 1024]));
  const result = { cpuS: ticks / CLK_TCK, pssMiB: pss.total / 1024, processes: after.size, byKind, pssByKind };
  const parts = (entries, digits) => entries.map(([kind, v]) => `${kind} ${v.toFixed(digits)}`).join(", ");
  log(
    `  ${label}: cpu ${result.cpuS.toFixed(2)} s (${parts(Object.entries(byKind), 2)}),` +
      ` pss ${result.pssMiB.toFixed(1)} MiB (${parts(Object.entries(pss.byKind).map(([k, v]) => [k, v / 1024]), 1)})`,
  );
  return result;
}

// ---- pages over the DevTools protocol ----

async function pageTargets(port) {
  const response = await fetch(`http://127.0.0.1:${port}/json/list`);
  return (await response.json()).filter((t) => t.type === "page");
}

// The epoch time (ms) at which the page whose address ends with `suffix`
// drew the paint entry `entry`, read once the page has it. Connecting only
// after the page exists and reading the entries afterwards keeps the protocol
// out of the start-up being measured.
async function paintTime(session, app, suffix, entry, ready) {
  await waitFor(async () => {
    if (!app.running) throw new Error(`${app.name} ended early: ${app.output}`);
    return (await pageTargets(app.debugPort)).some((t) => t.url.endsWith(suffix));
  }, `a page at ${suffix}`, 60000, 20);
  const browser = await session.connect(app, suffix);
  const page = await session.page(browser, suffix);
  return waitFor(
    () =>
      page.evaluate(
        (name, selector) => {
          const paint = performance.getEntriesByName(name)[0];
          if (!paint || (selector && !document.querySelector(selector))) return null;
          return performance.timeOrigin + paint.startTime;
        },
        entry,
        ready,
      ),
    `${entry} at ${suffix}`,
    30000,
  );
}

// ---- the three programs ----

async function launchDebuggable(session, name, command, args) {
  const port = await freePort();
  const started = Date.now();
  const app = session.spawnChild(name, command, args, { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` });
  app.debugPort = port;
  app.started = started;
  return app;
}

async function endApp(session, app) {
  for (const browser of session.browsers.splice(0)) await browser.disconnect().catch(() => {});
  await app.kill();
  session.children.splice(session.children.indexOf(app), 1);
  await sleep(500);
}

const player = {
  name: "player",
  async launch(session) {
    return launchDebuggable(session, "player", PLAYER_EXE, []);
  },
  async coldStart(session) {
    const app = await this.launch(session);
    const drawn = await paintTime(session, app, "/index.html", "first-contentful-paint", '[data-testid="now-playing-view"]');
    await endApp(session, app);
    return drawn - app.started;
  },
};

const FLOOR_PAGE = "#floor";

const floor = {
  name: "engine floor",
  async launch(session, args = []) {
    return launchDebuggable(session, "floor", FLOOR_EXE, [STREAM_URL, ...args]);
  },
  async coldStart(session) {
    const app = await this.launch(session, ["--paused"]);
    const drawn = await paintTime(session, app, FLOOR_PAGE, "first-paint");
    await endApp(session, app);
    return drawn - app.started;
  },
};

// ---- the four states ----

async function floorPage(session, app) {
  const browser = await session.connect(app, FLOOR_PAGE);
  return session.page(browser, FLOOR_PAGE);
}

async function runFloorStates(session) {
  const app = await floor.launch(session);
  const page = await floorPage(session, app);
  await waitFor(() => page.evaluate(() => !document.getElementById("audio").paused && document.getElementById("audio").currentTime > 0.5), "the floor to play", 30000);
  const pgid = app.process.pid;
  const out = {};
  out.visible = await measureState(pgid, "floor, visible, playing");
  await page.evaluate(() => (document.title = "hide"));
  out.hidden = await measureState(pgid, "floor, hidden, playing");
  await page.evaluate(() => {
    document.title = "show";
    document.getElementById("audio").pause();
  });
  out.idle = await measureState(pgid, "floor, visible, paused");
  await endApp(session, app);
  return out;
}

async function runPlayerStates(session, { relay }) {
  const app = await player.launch(session);
  const browser = await session.connect(app, "/index.html");
  const main = await session.page(browser, "/index.html");
  await exposeStores(main);
  await main.evaluate(() => window.__e2e.radio.getState().play());
  await waitFor(() => main.evaluate(() => {
    const s = window.__e2e.radio.getState();
    return s.isPlaying && s.audioElement && s.audioElement.currentTime > 0.5;
  }), "the player to play", 30000);
  const pgid = app.process.pid;
  const out = {};
  out.visible = await measureState(pgid, "player, main visible, playing");

  await main.evaluate(() => window.electronAPI.closeWindow());
  out.tray = await measureState(pgid, "player, hidden to the tray, playing");

  await main.evaluate(() => window.electronAPI.openMiniPlayer());
  const mini = await session.page(browser, "/index.html#/mini");
  await exposeStores(mini);
  out.mini = await measureState(pgid, "player, hidden with the mini player, playing");
  if (relay) out.relay = await measureRelay(main, mini);

  // The mini page ends with this call, so its answer never comes back.
  await mini.evaluate(() => void window.electronAPI.closeMiniPlayer()).catch(() => {});
  await main.evaluate(() => window.__e2e.radio.getState().pause());
  await waitFor(() => main.evaluate(() => !window.__e2e.radio.getState().isPlaying), "the player to stop");
  out.idle = await measureState(pgid, "player, main visible, stopped");
  await endApp(session, app);
  return out;
}

// ---- relay: latency main → mini, and the rate one page can push ----

const now = () => performance.timeOrigin + performance.now();

async function measureRelay(main, mini) {
  // Each window stamps frames with the shared clock: the main page when it
  // hands a frame to the bridge, the mini page when the frame lands in its store.
  await main.evaluate((nowText) => {
    const stamp = new Function(`return (${nowText})()`);
    const api = window.electronAPI;
    const send = api.broadcastFreqData;
    window.__sent = [];
    window.__restoreSend = () => (api.broadcastFreqData = send);
    api.broadcastFreqData = (text) => {
      window.__sent.push([text, stamp()]);
      return send(text);
    };
  }, now.toString());
  await mini.evaluate((nowText) => {
    const stamp = new Function(`return (${nowText})()`);
    window.__received = [];
    window.__stopReceiving = window.__e2e.radio.subscribe((s, prev) => {
      if (!s.frequencyData) return;
      window.__received.push(["[" + Array.prototype.join.call(s.frequencyData, ",") + "]", stamp()]);
    });
  }, now.toString());
  await sleep(LATENCY_S * 1000);
  const sent = await main.evaluate(() => {
    window.__restoreSend();
    return window.__sent;
  });
  const received = await mini.evaluate(() => {
    window.__stopReceiving();
    return window.__received;
  });
  // Only frames whose text was sent once can be matched without doubt.
  const count = new Map();
  for (const [text] of sent) count.set(text, (count.get(text) ?? 0) + 1);
  const sentAt = new Map(sent.filter(([text]) => count.get(text) === 1));
  // The mini store also changes for snapshots; only a frame's first arrival counts.
  const latencies = [];
  const matched = new Set();
  for (const [text, at] of received) {
    if (!sentAt.has(text) || matched.has(text)) continue;
    matched.add(text);
    latencies.push(at - sentAt.get(text));
  }

  // Flood: as many relay calls as the host answers, with a window of calls in
  // flight, for FLOOD_S seconds; the mini page counts what reaches it.
  await mini.evaluate(() => {
    window.__floodSeen = 0;
    window.__stopFlood = window.__e2e.radio.subscribe(() => window.__floodSeen++);
  });
  const flood = await main.evaluate(async (seconds) => {
    const host = window.__ilvoHost;
    const frame = "[" + Array.from({ length: 128 }, (_, i) => (i * 37) % 256).join(",") + "]";
    const end = performance.now() + seconds * 1000;
    let answered = 0;
    const lane = async () => {
      while (performance.now() < end) {
        await host.invoke("relay_freq_data", { json: frame });
        answered++;
      }
    };
    const started = performance.now();
    await Promise.all(Array.from({ length: 32 }, lane));
    return { answered, seconds: (performance.now() - started) / 1000 };
  }, FLOOD_S);
  await sleep(500);
  const seen = await mini.evaluate(() => {
    window.__stopFlood();
    return window.__floodSeen;
  });
  const result = {
    latencies,
    sent: sent.length,
    received: received.length,
    rate: flood.answered / flood.seconds,
    delivered: seen / flood.seconds,
  };
  log(
    `  relay: ${latencies.length} matched frames of ${sent.length} sent, p50 ${percentile(latencies, 50).toFixed(2)} ms,` +
      ` p99 ${percentile(latencies, 99).toFixed(2)} ms; flood ${result.rate.toFixed(0)}/s answered, ${result.delivered.toFixed(0)}/s delivered`,
  );
  return result;
}

// ---- Goodvibes ----

async function runGoodvibes(session) {
  const bus = session.spawnChild("dbus", "dbus-daemon", ["--session", "--nofork", "--nopidfile", "--print-address=1"]);
  const address = await waitFor(() => bus.output.split("\n")[0].trim() || null, "a session bus", 10000, 50);
  const env = { DBUS_SESSION_BUS_ADDRESS: address, NO_AT_BRIDGE: "1", GSETTINGS_BACKEND: "memory" };
  const client = (...args) =>
    execFileSync("goodvibes-client", args, {
      env: { ...session.env, ...env },
      encoding: "utf8",
      timeout: 10000,
      stdio: ["ignore", "pipe", "pipe"],
    }).trim();
  const app = session.spawnChild("goodvibes", "goodvibes", [STREAM_URL], env);
  await waitFor(() => client("playing") === "true", "Goodvibes to play", 30000, 250); // errors until it is on the bus
  await sleep(2000);
  const pgid = app.process.pid;
  const out = {};
  out.visible = await measureState(pgid, "goodvibes, window shown, playing");
  const windows = (await session.x("xdotool", ["search", "--onlyvisible", "--class", "goodvibes"]).catch(() => ""))
    .split(/\s+/)
    .filter(Boolean);
  if (!windows.length) throw new Error("no Goodvibes window");
  for (const id of windows) await session.x("xdotool", ["windowunmap", id]).catch(() => {});
  out.hidden = await measureState(pgid, "goodvibes, window unmapped, playing");
  for (const id of windows) await session.x("xdotool", ["windowmap", id]).catch(() => {});
  client("stop");
  out.idle = await measureState(pgid, "goodvibes, window shown, stopped");
  await app.kill();
  await bus.kill();
  return out;
}

// ---- sizes ----

function brotliSize(file) {
  return brotliCompressSync(readFileSync(file), { params: { [zlib.BROTLI_PARAM_QUALITY]: 11 } }).length;
}

function sizes() {
  const assets = path.join(UI_DIST, "assets");
  const pick = (ext) =>
    readdirSync(assets)
      .filter((f) => f.endsWith(ext))
      .map((f) => path.join(assets, f));
  const sum = (files, fn) => files.reduce((n, f) => n + fn(f), 0);
  const scripts = pick(".js");
  const styles = pick(".css");
  const tmp = mkdtempSync(path.join(os.tmpdir(), "ilvo-bench-"));
  let stripped = NaN;
  let strippedBrotli = NaN;
  try {
    execFileSync("strip", ["-o", path.join(tmp, "exe"), PLAYER_EXE]);
    stripped = statSync(path.join(tmp, "exe")).size;
    strippedBrotli = brotliSize(path.join(tmp, "exe"));
  } catch {
    /* no strip: leave the figure out */
  } finally {
    rmSync(tmp, { recursive: true, force: true });
  }
  return {
    exe: { raw: statSync(PLAYER_EXE).size, stripped, brotli: strippedBrotli },
    script: { raw: sum(scripts, (f) => statSync(f).size), brotli: sum(scripts, brotliSize), files: scripts.length },
    style: { raw: sum(styles, (f) => statSync(f).size), brotli: sum(styles, brotliSize), files: styles.length },
  };
}

// ---- the report ----

function machineLine() {
  const cpu = /model name\s*:\s*(.*)/.exec(readFileSync("/proc/cpuinfo", "utf8"))?.[1] ?? "unknown CPU";
  const qt = (() => {
    try {
      return execFileSync("dpkg-query", ["-W", "-f=${Version}", "libqt6webenginecore6"], { encoding: "utf8" });
    } catch {
      return "?";
    }
  })();
  const load = os.loadavg().map((l) => l.toFixed(1)).join(" ");
  return (
    `${os.type()} ${os.release()} ${os.arch()}, ${cpu}, ${os.cpus().length} cores, ` +
    `${(os.totalmem() / 2 ** 30).toFixed(1)} GiB RAM, Qt WebEngine ${qt}; load average at the end ${load}`
  );
}

const fmt = (v, digits = 1) => (Number.isFinite(v) ? v.toFixed(digits) : "—");
const kb = (bytes) => (Number.isFinite(bytes) ? `${(bytes / 1000).toFixed(1)} KB` : "—");

function table(results) {
  const { starts, player: p, floor: f, goodvibes: g, relay, size } = results;
  const rows = [];
  const row = (measure, pv, fv, ratio, gv, gratio, target) =>
    rows.push(`| ${measure} | ${pv} | ${fv} | ${ratio} | ${gv} | ${gratio} | ${target} |`);
  const meet = (value, limit) => (Number.isFinite(value) ? (value <= limit ? " ✓" : " ✗") : "");

  const st = pairedRatio(starts.player, starts.floor);
  row("cold start to first frame (ms)", fmt(median(starts.player), 0), fmt(median(starts.floor), 0), fmt(st, 2) + meet(st, 1.3), "—", "—", "≤ 1.3 ×");

  const states = [
    ["main visible, playing", "visible", "visible", "visible", { pss: 1.25, cpu: 2 }],
    ["hidden, mini player open, playing", "mini", "hidden", null, { cpu: 1.5 }],
    ["hidden to the tray, playing", "tray", "hidden", "hidden", { pss: 1.15, cpu: 1.15 }],
    ["idle: main visible, stopped", "idle", "idle", "idle", {}],
  ];
  const series = (runs, state, key) => runs.map((r) => r[state]?.[key]);
  for (const [label, ps, fs, gs, limits] of states) {
    const pp = series(p, ps, "pssMiB");
    const fp = series(f, fs, "pssMiB");
    const gp = gs ? series(g, gs, "pssMiB") : [];
    const r = pairedRatio(pp, fp);
    row(`PSS, ${label} (MiB)`, fmt(median(pp)), fmt(median(fp)), fmt(r, 2) + (limits.pss ? meet(r, limits.pss) : ""),
      gs ? fmt(median(gp)) : "—", gs ? fmt(median(pp) / median(gp), 1) : "—", limits.pss ? `≤ ${limits.pss} ×` : "");
  }
  for (const [label, ps, fs, gs, limits] of states) {
    const pc = series(p, ps, "cpuS");
    const fc = series(f, fs, "cpuS");
    const gc = gs ? series(g, gs, "cpuS") : [];
    const r = pairedRatio(pc, fc);
    let target = limits.cpu ? `≤ ${limits.cpu} ×` : "";
    let mark = limits.cpu ? meet(r, limits.cpu) : "";
    if (ps === "idle") {
      target = `≤ 0.5 % of a core (${fmt(WINDOW_S * 0.005, 2)} s)`;
      mark = meet(median(pc), WINDOW_S * 0.005);
    }
    row(`CPU over ${WINDOW_S} s, ${label} (s)`, fmt(median(pc), 2), fmt(median(fc), 2), fmt(r, 2) + mark,
      gs ? fmt(median(gc), 2) : "—", gs ? fmt(median(pc) / median(gc), 1) : "—", target);
  }
  const lat = relay.flatMap((r) => r.latencies);
  const p99 = percentile(lat, 99);
  row("relay latency main → mini, p50 (ms)", fmt(percentile(lat, 50), 2), "", "", "", "", "");
  row("relay latency main → mini, p99 (ms)", fmt(p99, 2) + meet(p99, 16.7), "", "", "", "", "< 16.7 ms");
  const rate = median(relay.map((r) => r.rate));
  row("sustained relay rate (relays/s)", fmt(rate, 0) + (rate >= 5000 ? " ✓" : " ✗"), "", "", "", "", "≥ 5,000 /s");
  row("  of which reached the mini page (/s)", fmt(median(relay.map((r) => r.delivered)), 0), "", "", "", "", "");
  row("executable, stripped / brotli", `${kb(size.exe.stripped)} / ${kb(size.exe.brotli)}`, "", "", "", "", "");
  row("script bundle, raw / brotli", `${kb(size.script.raw)} / ${kb(size.script.brotli)}` + meet(size.script.raw, 100000), "", "", "", "", "≤ 100 KB raw");
  row("style sheet, raw / brotli", `${kb(size.style.raw)} / ${kb(size.style.brotli)}`, "", "", "", "", "");

  return [
    "| Measure | Player | Engine floor | Player ÷ floor | Goodvibes | Player ÷ Goodvibes | Target |",
    "|---|---|---|---|---|---|---|",
    ...rows,
  ].join("\n");
}

// Where the time and memory go: medians per process kind, player beside floor.
function breakdown(results) {
  const kinds = ["host", "renderers", "utility"];
  const cell = (runs, state, key) =>
    kinds.map((k) => fmt(median(runs.map((r) => r[state]?.[key]?.[k] ?? 0)), key === "byKind" ? 2 : 0)).join(" / ");
  const rows = [
    ["main visible, playing", "visible", "visible"],
    ["hidden, mini player open", "mini", "hidden"],
    ["hidden to the tray", "tray", "hidden"],
    ["idle, main visible", "idle", "idle"],
  ].map(
    ([label, ps, fs]) =>
      `| ${label} | ${cell(results.player, ps, "byKind")} | ${cell(results.floor, fs, "byKind")} | ` +
      `${cell(results.player, ps, "pssByKind")} | ${cell(results.floor, fs, "pssByKind")} |`,
  );
  return [
    `| State | Player CPU s (host / renderers / utility) | Floor CPU s | Player PSS MiB (host / renderers / utility) | Floor PSS MiB |`,
    "|---|---|---|---|---|",
    ...rows,
  ].join("\n");
}

function writeReport(results, text) {
  if (OUT === "-") return;
  const when = new Date().toISOString().replace("T", " ").slice(0, 16) + " UTC";
  const meanLoad = loadSamples.reduce((a, b) => a + b, 0) / Math.max(1, loadSamples.length);
  const loaded = Math.max(...loadSamples, os.loadavg()[0]) > os.cpus().length;
  const doc = `# Benchmarks

\`make bench\` measures the player beside two floors, in one run, under one private
Xvfb display, one PulseAudio null sink and the demo station:

- **engine floor** (\`bench/engine-floor\`): one frameless Qt WebEngine window on a
  named, persistent profile set up like the player's and drawn through the same scene
  graph (the player's own choice for the machine, \`src/windows/scenegraph.cpp\`), showing a
  page from a secure custom scheme with one audio element playing the demo stream — the
  least any player on this engine can cost;
- **Goodvibes** (Debian's \`goodvibes\`, GTK + GStreamer) playing the same stream — what a
  native player costs;
- **the player**: the real executable against the demo station.

## Latest run

${when} — ${results.machine}

${table(results)}

Where it goes (medians; the host process also composites the pages' frames):

${breakdown(results)}

${loaded ? `**Taken on a loaded machine**: other work (builds and test runs) shared its ${os.cpus().length} cores during this run (one-minute load average ${fmt(Math.min(...loadSamples))} to ${fmt(Math.max(...loadSamples))}, mean ${fmt(meanLoad)}, over the measured windows). The figures, CPU above all, are noisier than on a quiet machine; the ratios, taken pair by pair, hold up better than the absolute values.\n\n` : `One-minute load average over the measured windows: mean ${fmt(meanLoad)}.\n\n`}Runs: ${STARTS} paired cold starts (after one unmeasured start of each), ${results.player.length} paired runs of the states
(player, floor, player, floor, …), ${results.goodvibes.length} run of Goodvibes; ${WINDOW_S} s per state. Each figure is the
median over the runs; each ratio is the median of the per-pair ratios. ✓ / ✗ mark a target met or missed.

## How each figure is taken

- **Cold start**: from just before the process is spawned until the page's paint entry, read from
  the page afterwards over the DevTools protocol (\`performance.timeOrigin + entry.startTime\`, the
  same clock). Player: \`first-contentful-paint\` of the main page with the Now Playing view in
  its document (the whole layout renders in one pass, so that paint is the Now Playing view's first
  frame). Floor: \`first-paint\` of its page. The process is then ended. Both keep their web profile
  from run to run, as a listener's does.
- **States**, in this order in one process per run: playing with the main window shown (the Now
  Playing view and the player bar draw three visualizers); main window closed to the tray; the mini
  player opened (main still hidden); mini player closed (main shown again) and playback stopped.
  The floor plays shown, plays hidden (it has no mini player: both hidden states compare with
  it), then pauses shown. Goodvibes plays with its window shown, with its window unmapped, then
  stops. After each change the run waits ${SETTLE_MS / 1000} s, then counts CPU for ${WINDOW_S} s.
- **PSS**: \`/proc/<pid>/smaps_rollup\` summed over the program's process group (the host and every
  web-engine process), taken at the end of the state's window, so after ${WINDOW_S} s or more of playback.
- **CPU**: user + system time of every process in the group (\`/proc/<pid>/stat\`) over the window.
  The PulseAudio server is not counted for anyone.
- **Relay latency**: while the main window is hidden and the mini player shown (the real case), the
  main page stamps each spectrum frame when it hands it to the bridge and the mini page stamps it when
  it lands in its store; both stamps are \`performance.timeOrigin + performance.now()\`, one clock
  across processes. Frames whose text was sent more than once are left out (they cannot be matched).
  ${LATENCY_S} s per run, all runs pooled.
- **Sustained relay rate**: the main page keeps 32 \`relay_freq_data\` calls with a 128-value frame in
  flight for ${FLOOD_S} s; the rate is the answers per second, and the mini page counts the frames it received.
- **Sizes**: the executable stripped (as packaged) and brotli-compressed; the script bundle and
  the style sheet of \`ui/dist/assets\`, raw and brotli (quality 11).

${readFileSync(path.join(here, "findings.md"), "utf8").trim()}
`;
  writeFileSync(OUT, doc);
  log(`wrote ${OUT}`);
}

// ---- main ----

async function main() {
  const session = new Session();
  const results = { starts: { player: [], floor: [] }, player: [], floor: [], goodvibes: [], relay: [] };
  try {
    await session.start({ audio: true });
    const station = new DemoStation(session);
    await station.start();
    log(`display ${session.display}, stream ${STREAM_URL}`);

    log("cold start: one unmeasured start each, then pairs");
    await player.coldStart(session);
    await floor.coldStart(session);
    for (let i = 0; i < STARTS; i++) {
      results.starts.player.push(await player.coldStart(session));
      results.starts.floor.push(await floor.coldStart(session));
      log(`  pair ${i + 1}: player ${results.starts.player.at(-1)} ms, floor ${results.starts.floor.at(-1)} ms`);
    }

    for (let i = 0; i < RUNS; i++) {
      log(`states, pair ${i + 1} of ${RUNS}`);
      const p = await runPlayerStates(session, { relay: true });
      results.player.push(p);
      if (p.relay) results.relay.push(p.relay);
      results.floor.push(await runFloorStates(session));
    }

    log("goodvibes");
    try {
      results.goodvibes.push(await runGoodvibes(session));
    } catch (error) {
      log(`goodvibes left out: ${error.message}`);
    }
  } finally {
    await session.close();
  }
  results.size = sizes();
  results.machine = machineLine();
  const text = table(results);
  console.log(`\n${results.machine}\n\n${text}\n`);
  writeReport(results, text);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
