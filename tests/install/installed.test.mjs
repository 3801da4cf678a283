// The installed player on its own: `cmake --install` into a throw-away prefix,
// then the installed executable started from a folder outside the source tree,
// under its own X display, with the page served from inside the executable.
//
// Environment (set by CTest): ILVO_BUILD_DIR (the build to install),
// ILVO_CMAKE (cmake), ILVO_SOURCE_DIR (the source tree the player must not use).
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, realpathSync } from "node:fs";
import path from "node:path";
import { before, describe, it } from "node:test";
import { promisify } from "node:util";

import { MAIN_TITLE, useSession, waitFor } from "../e2e/harness.mjs";

const run = promisify(execFile);

for (const name of ["ILVO_BUILD_DIR", "ILVO_CMAKE", "ILVO_SOURCE_DIR"]) {
  if (!process.env[name]) throw new Error(`${name} is not set; run this test through CTest`);
}

// "key=value" lines of a desktop entry's [Desktop Entry] group.
function desktopEntry(file) {
  const entry = {};
  let inGroup = false;
  for (const line of readFileSync(file, "utf8").split("\n")) {
    if (line.startsWith("[")) inGroup = line === "[Desktop Entry]";
    else if (inGroup && line.includes("=")) {
      const at = line.indexOf("=");
      entry[line.slice(0, at)] = line.slice(at + 1);
    }
  }
  return entry;
}

// Width and height from a PNG's header.
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.toString("latin1", 1, 4), "PNG", `${file} is not a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// The arguments of an Exec line, with the desktop entry format's quoting undone.
function execArguments(line) {
  const args = [];
  const pattern = /"((?:[^"\\]|\\.)*)"|(\S+)/g;
  for (const match of line.matchAll(pattern)) {
    args.push(match[1] !== undefined ? match[1].replace(/\\(.)/g, "$1") : match[2]);
  }
  return args;
}

describe("the installed player", () => {
  const session = useSession({ audio: false });
  const sourceDir = realpathSync(process.env.ILVO_SOURCE_DIR);
  let prefix;
  let desktop;
  let identifier;
  let installedExe;
  let player;
  let page;

  before(async () => {
    prefix = path.join(session.tmp, "prefix");
    await run(process.env.ILVO_CMAKE, ["--install", process.env.ILVO_BUILD_DIR, "--prefix", prefix]);

    const applications = path.join(prefix, "share/applications");
    const [entryFile] = (await run("ls", [applications])).stdout.split("\n").filter((n) => n.endsWith(".desktop"));
    assert.ok(entryFile, `no desktop entry in ${applications}`);
    identifier = entryFile.replace(/\.desktop$/, "");
    desktop = desktopEntry(path.join(applications, entryFile));
    installedExe = path.join(prefix, "bin", desktop.Exec);

    // Started from a folder that has nothing of the project in it.
    const elsewhere = path.join(session.tmp, "elsewhere");
    mkdirSync(elsewhere);
    process.chdir(elsewhere);
    process.env.ILVO_EXE = installedExe;
    player = await session.launch([]);
    const browser = await session.connect(player);
    page = await session.page(browser, "/index.html");
  });

  it("lays down the executable, desktop entry, metainfo and icons under the prefix", () => {
    assert.equal(desktop.Name, "Ilvo FM");
    assert.ok(existsSync(installedExe), `${installedExe} is missing`);
    assert.equal(desktop.Icon, identifier);
    assert.ok(existsSync(path.join(prefix, "share/metainfo", `${identifier}.metainfo.xml`)));
    for (const size of [16, 22, 24, 32, 48, 64, 128, 256, 512]) {
      const icon = path.join(prefix, `share/icons/hicolor/${size}x${size}/apps/${identifier}.png`);
      assert.deepEqual(pngSize(icon), [size, size], icon);
    }
    assert.match(
      readFileSync(path.join(prefix, `share/icons/hicolor/scalable/apps/${identifier}.svg`), "utf8"),
      /<svg[\s>]/,
    );
  });

  it("serves the page from inside the executable and maps nothing from the source or build tree", async () => {
    assert.equal(await page.title(), "Ilvo FM");
    assert.equal(new URL(page.url()).protocol, "ilvo:");
    assert.ok(await page.evaluate(() => document.querySelector("#root")?.childElementCount > 0));

    const maps = readFileSync(`/proc/${player.process.pid}/maps`, "utf8");
    const fromTree = maps.split("\n").filter((line) => line.includes(sourceDir + "/"));
    assert.deepEqual(fromTree, []);
    assert.ok(maps.includes(realpathSync(installedExe)), "the installed executable is what runs");
  });

  it("gives its windows the class that the desktop entry's StartupWMClass names", async () => {
    const [id] = await waitFor(async () => {
      const ids = await session.windows(MAIN_TITLE);
      return ids.length ? ids : null;
    }, "the main window to map");
    const wmClass = await session.x("xprop", ["-id", id, "WM_CLASS"]);
    // WM_CLASS(STRING) = "<instance>", "<class>"
    const [, instance, klass] = /= "([^"]*)", "([^"]*)"/.exec(wmClass) ?? [];
    assert.equal(klass, desktop.StartupWMClass, wmClass);
    assert.equal(instance, desktop.Exec);
  });

  it("writes a start-with-login entry that starts the installed executable with --hidden", async () => {
    const autostart = path.join(session.env.XDG_CONFIG_HOME, "autostart", `${identifier}.desktop`);
    assert.equal(await page.evaluate(() => globalThis.electronAPI.setAutoStart(true)), true);
    const entry = desktopEntry(autostart);
    assert.deepEqual(execArguments(entry.Exec), [realpathSync(installedExe), "--hidden"]);
    await run("desktop-file-validate", [autostart]);

    assert.equal(await page.evaluate(() => globalThis.electronAPI.setAutoStart(false)), true);
    assert.equal(existsSync(autostart), false);
  });
});
