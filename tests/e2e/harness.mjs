// End-to-end harness: the real player under a private Xvfb display, a private
// PulseAudio with a null sink and a throw-away home, driven over the Chrome
// DevTools Protocol. Everything started here is torn down by session.close(),
// which useSession registers with the test runner, so a failing test leaves
// nothing behind.
//
// Environment: ILVO_EXE (the player executable, set by CTest) and optionally
// ILVO_E2E_KEEP=1 to keep the temporary folder for inspection.

import { spawn, execFile } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, mkdirSync, chmodSync, rmSync, existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { promisify } from "node:util";

const here = path.dirname(fileURLToPath(import.meta.url));
const uiRequire = createRequire(path.join(here, "../../ui/package.json"));
const puppeteer = uiRequire("puppeteer-core");

const run = promisify(execFile);

export const MAIN_TITLE = "Ilvo FM — Lunvar";

// The window managers a session can run, with the name `wmctrl -m` gives.
// Metacity stands in for GNOME's mutter, which grew out of it; like xfwm4 it
// takes a hidden (withdrawn) window's state away, where openbox keeps it.
const WINDOW_MANAGERS = {
  openbox: { args: ["--sm-disable"], title: /Name:\s*Openbox/i },
  metacity: { args: ["--sm-disable"], title: /Name:\s*Metacity/i },
};

export function executable() {
  const exe = process.env.ILVO_EXE;
  if (!exe || !existsSync(exe)) throw new Error(`ILVO_EXE does not name the player executable: ${exe}`);
  return exe;
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls `probe` until it returns a truthy value; throws with `what` on timeout.
export async function waitFor(probe, what, timeoutMs = 15000, everyMs = 100) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ""}`);
    }
    await sleep(everyMs);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The processes of one process group, read from /proc: pid, parent and arguments.
function processGroup(pgid) {
  const members = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      // After "pid (comm)" come state, ppid and pgrp; comm may hold spaces.
      const [, ppid, group] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(group) !== pgid) continue;
      const args = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0").filter(Boolean);
      members.push({ pid: Number(entry), ppid: Number(ppid), args });
    } catch {
      /* the process ended while we looked */
    }
  }
  return members;
}

// Process groups still running; killed if the test runner ends without teardown.
const liveGroups = new Set();
process.on("exit", () => {
  for (const pid of liveGroups) {
    try {
      process.kill(-pid, "SIGKILL");
    } catch {
      /* already gone */
    }
  }
});

// A spawned process in its own process group, so teardown reaches its children
// (the web engine's helper processes) too.
class Child {
  constructor(name, command, args, options) {
    this.name = name;
    this.output = "";
    this.process = spawn(command, args, { ...options, detached: true });
    const keep = (chunk) => {
      this.output = (this.output + chunk).slice(-20000);
    };
    this.process.stdout?.on("data", keep);
    this.process.stderr?.on("data", keep);
    liveGroups.add(this.process.pid);
    this.exited = new Promise((resolve) => {
      this.process.on("exit", (code, signal) => resolve({ code, signal }));
      this.process.on("error", (error) => resolve({ code: null, signal: null, error }));
    });
    this.exitInfo = null;
    this.exited.then((info) => (this.exitInfo = info));
  }

  get running() {
    return this.exitInfo === null;
  }

  // Resolves to the exit information, or null if it did not end in time.
  async waitForExit(timeoutMs) {
    // The timer must not outlive the wait: it would hold the test file's process open.
    let timer;
    const late = new Promise((resolve) => (timer = setTimeout(() => resolve(null), timeoutMs)));
    try {
      return await Promise.race([this.exited, late]);
    } finally {
      clearTimeout(timer);
    }
  }

  // Ends the whole group: the leader politely, then anything left over (the web
  // engine's helpers survive a crashed leader) by force.
  async kill() {
    const group = -this.process.pid;
    if (this.running) {
      try {
        process.kill(group, "SIGTERM");
      } catch {
        /* already gone */
      }
      await this.waitForExit(3000);
    }
    try {
      process.kill(group, "SIGKILL");
    } catch {
      /* nothing left */
    }
    await this.waitForExit(3000);
    liveGroups.delete(this.process.pid);
  }
}

// Starts Xvfb and tells us which display it took.
async function startXvfb(session) {
  const xvfb = new Child("Xvfb", "Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], {
    env: session.env,
    stdio: ["ignore", "pipe", "pipe", "pipe"],
  });
  session.children.push(xvfb);
  const display = await new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${xvfb.output}`)), 15000);
    xvfb.process.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.exited.then(() => reject(new Error(`Xvfb ended: ${xvfb.output}`)));
  });
  return display;
}

export class Session {
  constructor() {
    this.children = [];
    this.browsers = [];
    this.tmp = mkdtempSync(path.join(os.tmpdir(), "ilvo-e2e-"));
    const dir = (name, mode = 0o755) => {
      const full = path.join(this.tmp, name);
      mkdirSync(full, { recursive: true });
      chmodSync(full, mode);
      return full;
    };
    // A private home and runtime folder: the user's own data is never touched and
    // the single-instance names differ from any player the user runs.
    this.env = {
      ...process.env,
      HOME: dir("home"),
      XDG_RUNTIME_DIR: dir("run", 0o700),
      XDG_CONFIG_HOME: dir("home/.config"),
      XDG_DATA_HOME: dir("home/.local/share"),
      XDG_CACHE_HOME: dir("home/.cache"),
      TMPDIR: dir("tmp"),
      QTWEBENGINE_DISABLE_SANDBOX: "1",
    };
    delete this.env.DBUS_SESSION_BUS_ADDRESS;
    // Nor may the player join the desktop's own session manager.
    delete this.env.SESSION_MANAGER;
    delete this.env.WAYLAND_DISPLAY;
  }

  // Makes a recording program the session's default for the given URL schemes
  // (through xdg-open's own configuration, as a desktop sets it up) and returns
  // a function that lists the addresses it was handed, in order.
  systemBrowser(schemes = ["http", "https"]) {
    const opened = path.join(this.tmp, "opened.txt");
    const script = path.join(this.tmp, "browser.sh");
    writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
    chmodSync(script, 0o755);
    const applications = path.join(this.env.XDG_DATA_HOME, "applications");
    mkdirSync(applications, { recursive: true });
    writeFileSync(
      path.join(applications, "ilvo-e2e-browser.desktop"),
      `[Desktop Entry]\nType=Application\nName=E2E browser\nExec=${script} %u\n` +
        `MimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join("")}\n`,
    );
    writeFileSync(
      path.join(this.env.XDG_CONFIG_HOME, "mimeapps.list"),
      "[Default Applications]\n" + schemes.map((s) => `x-scheme-handler/${s}=ilvo-e2e-browser.desktop\n`).join(""),
    );
    return () => (existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean) : []);
  }

  spawnChild(name, command, args, extraEnv = {}) {
    const child = new Child(name, command, args, {
      env: { ...this.env, ...extraEnv },
      stdio: ["ignore", "pipe", "pipe"],
    });
    this.children.push(child);
    return child;
  }

  // `windowManager`: true (openbox) or the name of one in WINDOW_MANAGERS.
  // `tray` starts a real XEmbed system tray (Debian's trayer); it needs the
  // window manager, so it implies one.
  // `bus` starts a private D-Bus session bus, as a desktop session has one.
  async start({ windowManager = false, tray = false, audio = true, bus = false } = {}) {
    const wm = windowManager === true || (!windowManager && tray) ? "openbox" : windowManager || null;
    await this.startDisplayAndWindowManager(wm);
    if (bus) await this.startBus();
    if (tray) await this.startTray();
    if (audio) await this.startAudio();
    return this;
  }

  // Two Xvfb started at the same moment (other test runs on the machine), or
  // a socket left behind by a crashed one, can leave us a display number that
  // no client can open. Such a display is dropped and a new one started.
  async startDisplay() {
    for (let attempt = 1; ; attempt += 1) {
      const display = await startXvfb(this);
      const xvfb = this.children.at(-1);
      await sleep(100);
      let answers = false;
      if (xvfb.running) {
        try {
          await run("xdpyinfo", [], { env: { ...this.env, DISPLAY: display }, timeout: 10000 });
          answers = true;
        } catch {
          /* not ours, or not up */
        }
      }
      if (answers) return display;
      this.children.pop();
      await xvfb.kill();
      if (attempt >= 3) throw new Error(`no usable Xvfb display (last ${display}): ${xvfb.output}`);
    }
  }

  // Once a display that had just answered was gone a moment later, and the
  // window manager could not open it: then the display is started again too.
  async startDisplayAndWindowManager(windowManager) {
    for (let attempt = 1; ; attempt += 1) {
      this.display = await this.startDisplay();
      this.env.DISPLAY = this.display;
      if (!windowManager) return;
      const xvfb = this.children.at(-1);
      try {
        await this.startWindowManager(windowManager);
        return;
      } catch (error) {
        const state = xvfb.running ? "still running" : `ended ${JSON.stringify(xvfb.exitInfo)}`;
        error.message += `; Xvfb ${this.display} ${state}: ${xvfb.output}`;
        if (attempt >= 2) throw error;
        console.log(`# starting the display again: ${error.message}`);
        this.children.splice(this.children.indexOf(xvfb), 1);
        await xvfb.kill();
      }
    }
  }

  // Now and then openbox does not come up on a fresh display (seen on a loaded
  // machine); a new one is started before the test is given up.
  async startWindowManager(name) {
    const { args, title } = WINDOW_MANAGERS[name];
    for (let attempt = 1; ; attempt += 1) {
      const wm = this.spawnChild(name, name, args);
      try {
        await waitFor(async () => {
          const { stdout } = await run("wmctrl", ["-m"], { env: this.env });
          return title.test(stdout);
        }, "the window manager");
        this.windowManager = wm;
        return;
      } catch (error) {
        this.children.splice(this.children.indexOf(wm), 1);
        await wm.kill();
        if (attempt >= 3) throw new Error(`${error.message}; ${name}: ${wm.output}`);
      }
    }
  }

  async startTray() {
    this.tray = this.spawnChild("trayer", "trayer", [
      "--edge", "bottom", "--align", "right", "--widthtype", "request",
      "--height", "32", "--SetDockType", "true", "--expand", "true",
    ]);
    // The tray is ready once it owns the system-tray selection of screen 0.
    await waitFor(async () => {
      const { stdout } = await run("xdotool", ["search", "--classname", "trayer"], { env: this.env });
      return stdout.trim().length > 0;
    }, "the system tray");
  }

  async startBus() {
    const address = `unix:path=${path.join(this.tmp, "run", "bus")}`;
    const daemon = this.spawnChild("dbus-daemon", "dbus-daemon", [
      "--session", "--nofork", "--nopidfile", `--address=${address}`,
    ]);
    this.env.DBUS_SESSION_BUS_ADDRESS = address;
    await waitFor(async () => {
      await this.bus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId");
      return true;
    }, `the session bus (${daemon.output})`);
  }

  // One method call on the session bus; gives dbus-send's printed reply.
  async bus(destination, objectPath, method, ...args) {
    return this.x("dbus-send", ["--session", "--print-reply", `--dest=${destination}`, objectPath, method, ...args]);
  }

  // In the foreground, as a child of this process like the display: a daemon
  // would outlive a test run that is killed before it can tidy up.
  async startAudio() {
    const server = this.spawnChild("pulseaudio", "pulseaudio", [
      "--daemonize=no",
      "--exit-idle-time=-1",
      "-n",
      "--load=module-native-protocol-unix",
      "--load=module-null-sink sink_name=test_null",
    ]);
    await waitFor(async () => {
      if (!server.running) throw new Error(`the audio server ended:\n${server.output}`);
      await run("pactl", ["set-default-sink", "test_null"], { env: this.env });
      return true;
    }, "the audio server");
  }

  // Starts the player. With `debug` the web engine listens for CDP on a free
  // loopback port; `env` adds variables to the session's environment.
  async launch(args = [], { debug = true, env = {} } = {}) {
    const extra = { ...env };
    let port = null;
    if (debug) {
      port = await freePort();
      extra.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${port}`;
    }
    const app = this.spawnChild("player", executable(), args, extra);
    app.debugPort = port;
    return app;
  }

  // Connects over CDP to a launched player once its page at `suffix` has been
  // committed: connecting earlier leaves puppeteer holding the blank frame that
  // the navigation to the application origin replaces.
  async connect(app, suffix = "/index.html") {
    const browserURL = `http://127.0.0.1:${app.debugPort}`;
    await waitFor(async () => {
      if (!app.running) throw new Error(`player ended: ${JSON.stringify(app.exitInfo)}\n${app.output}`);
      const response = await fetch(`${browserURL}/json/list`);
      const targets = await response.json();
      return targets.some((t) => t.type === "page" && t.url.endsWith(suffix));
    }, `the player's page at ${suffix}`, 30000);
    // A short protocol timeout: a call into a dead page fails the test quickly.
    const browser = await puppeteer.connect({ browserURL, defaultViewport: null, protocolTimeout: 15000 });
    this.browsers.push(browser);
    return browser;
  }

  // The page whose address ends with `suffix` ("/index.html", "/index.html#/mini"),
  // once its document has loaded.
  async page(browser, suffix = "/index.html") {
    return waitFor(
      async () => {
        const target = browser.targets().find((t) => t.type() === "page" && t.url().endsWith(suffix));
        if (!target) return null;
        const page = await target.page();
        const state = await page.evaluate(() => document.readyState);
        return state === "complete" ? page : null;
      },
      `a loaded page at ${suffix}`,
      30000,
    );
  }

  // Process ids of the web engine's renderers under a launched player. They are
  // forked from the zygote, so they carry its command line; what marks them is
  // a zygote parent.
  async rendererPids(app) {
    const group = processGroup(app.process.pid);
    const zygotes = new Set(group.filter((p) => p.args.includes("--type=zygote")).map((p) => p.pid));
    return group
      .filter((p) => p.args.includes("--type=renderer") || (zygotes.has(p.ppid) && p.ppid !== app.process.pid))
      .map((p) => p.pid);
  }

  // ---- the X server's view of the windows ----

  async x(command, args) {
    const { stdout } = await run(command, args, { env: this.env });
    return stdout;
  }

  // Ids of windows whose title matches `pattern`; only mapped ones when `visible`.
  async windows(pattern, { visible = true } = {}) {
    const args = ["search"];
    if (visible) args.push("--onlyvisible");
    args.push("--name", pattern);
    try {
      return (await this.x("xdotool", args)).split(/\s+/).filter(Boolean);
    } catch {
      return []; // xdotool exits 1 when nothing matches
    }
  }

  // The desktop area left for windows (the screen minus docks such as the tray).
  async workArea() {
    const text = await this.x("xprop", ["-root", "_NET_WORKAREA"]);
    const [x, y, width, height] = text.split("=")[1].split(",").map(Number);
    return { x, y, width, height };
  }

  // Width and height of a window's client area as the X server sees it.
  async geometry(id) {
    const text = await this.x("xwininfo", ["-id", id]);
    const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(text)[1]);
    return {
      x: number("Absolute upper-left X"),
      y: number("Absolute upper-left Y"),
      width: number("Width"),
      height: number("Height"),
      mapped: /Map State:\s+IsViewable/.test(text),
    };
  }

  async close() {
    for (const browser of this.browsers) {
      try {
        await browser.disconnect();
      } catch {
        /* the player may be gone already */
      }
    }
    // The player first, the display last.
    for (const child of [...this.children].reverse()) await child.kill();
    if (!process.env.ILVO_E2E_KEEP) rmSync(this.tmp, { recursive: true, force: true });
  }
}

// A session for the enclosing `describe`: started before its first test, torn
// down after its last one, whatever happened in between. Call it at the top of
// the describe body, before any `before` of the suite's own.
export function useSession(options) {
  const session = new Session();
  before(() => session.start(options));
  after(() => session.close());
  return session;
}
