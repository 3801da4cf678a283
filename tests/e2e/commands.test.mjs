// The page transport in the real player: every host command answered as
// documented through window.__ilvoHost.invoke, the shell grant, events, and
// that foreign documents (a frame of another origin, a navigation away) never
// reach the transport.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, describe, it } from "node:test";

import { sleep, useSession, waitFor } from "./harness.mjs";

const IDENTIFIER = "fm.ilvo.desktop.player";

// A loopback web server with a few JSON answers; also stands in for the
// station's radio server (whose origin the content policy lets frames show).
function startServer(port) {
  const server = http.createServer((request, response) => {
    const reply = (status, body, type = "application/json") => {
      response.writeHead(status, { "Content-Type": type });
      response.end(body);
    };
    if (request.url === "/list") reply(200, "[1,2,3]");
    else if (request.url === "/missing") reply(404, '{"error":"missing"}');
    else if (request.url === "/headers") reply(200, JSON.stringify(request.headers));
    else reply(200, "<!doctype html><title>foreign</title><p>foreign frame</p>", "text/html");
  });
  return new Promise((resolve) => {
    server.once("error", () => resolve(null));
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

describe("the page transport", () => {
  const session = useSession({ windowManager: true });
  let page;
  let browser;
  let api;
  let frameServer;
  let player;

  const invoke = (cmd, args) =>
    page.evaluate(
      (c, a) =>
        window.__ilvoHost.invoke(c, a).then(
          (value) => ({ ok: true, value }),
          (error) => ({ ok: false, error }),
        ),
      cmd,
      args,
    );
  let openedAddresses;

  before(async () => {
    api = await startServer(0);
    // The demo profile's radio server origin, which frame-src allows. When a
    // demo station already holds the port, its page serves just as well.
    frameServer = await startServer(18471);
    // The system's browser, as the player's default handler reaches it
    // (xdg-open asks the user's default for web addresses, set in the
    // session's private home); besides the web, the mail handler and an
    // application that claims a scheme of its own, as many installed programs do.
    openedAddresses = session.systemBrowser(["http", "https", "mailto", "ilvoprobe"]);
    player = await session.launch([]);
    await session.connect(player);
    browser = session.browsers.at(-1);
    page = await session.page(browser, "/index.html");
    await waitFor(() => page.evaluate(() => typeof window.__ilvoHost === "object"), "the bootstrap");
  });
  after(() => {
    api?.close();
    frameServer?.close();
  });

  it("exposes exactly invoke and listen, frozen", async () => {
    const shape = await page.evaluate(() => ({
      keys: Object.keys(window.__ilvoHost).sort(),
      frozen: Object.isFrozen(window.__ilvoHost),
      replaced: (() => {
        try {
          window.__ilvoHost = null;
        } catch {
          /* strict pages throw */
        }
        return window.__ilvoHost === null;
      })(),
      leaked: typeof window.QWebChannel,
    }));
    assert.deepEqual(shape, { keys: ["invoke", "listen"], frozen: true, replaced: false, leaked: "undefined" });
  });

  it("answers the store commands and writes the store file", async () => {
    assert.deepEqual(await invoke("get_platform"), { ok: true, value: "linux" });
    assert.deepEqual(await invoke("store_get", { key: "e2e" }), { ok: true, value: null });
    assert.deepEqual(await invoke("store_set", { key: "e2e", value: 'line\n"quoted"' }), { ok: true, value: true });
    assert.deepEqual(await invoke("store_get", { key: "e2e" }), { ok: true, value: 'line\n"quoted"' });
    const file = path.join(session.env.XDG_DATA_HOME, IDENTIFIER, "ilvo-storage.json");
    assert.equal(readFileSync(file, "utf8"), '{\n  "e2e": "line\\n\\"quoted\\""\n}');
    assert.deepEqual(await invoke("store_remove", { key: "e2e" }), { ok: true, value: true });
    assert.equal(readFileSync(file, "utf8"), "{}");
  });

  it("refuses unknown names, missing keys and wrong types", async () => {
    assert.deepEqual(await invoke("Store_get", { key: "a" }), { ok: false, error: "Command Store_get not found" });
    assert.deepEqual(await invoke("store_set", { key: "a" }), {
      ok: false,
      error: "command store_set missing required key value",
    });
    const wrong = await invoke("store_set", { key: "a", value: 5 });
    assert.equal(wrong.ok, false);
    assert.match(wrong.error, /`value`.*`store_set`.*number/);
    assert.deepEqual(await invoke("store_get", { key: "a" }), { ok: true, value: null });
  });

  it("fetches JSON through the host", async () => {
    const base = `http://127.0.0.1:${api.address().port}`;
    assert.deepEqual(await invoke("fetch_json", { url: `${base}/list` }), { ok: true, value: [1, 2, 3] });
    assert.deepEqual(await invoke("fetch_json", { url: `${base}/missing` }), { ok: false, error: "HTTP 404 Not Found" });
    const headers = (await invoke("fetch_json", { url: `${base}/headers` })).value;
    assert.equal(headers.accept, "*/*");
    assert.equal(headers["user-agent"], undefined);
    const refused = await invoke("fetch_json", { url: "file:///etc/hostname" });
    assert.equal(refused.ok, false);
  });

  it("relays texts unchanged to listeners and stops after unlisten", async () => {
    const text = 'not json "q" \\ \n end';
    const result = await page.evaluate(async (t) => {
      const seen = [];
      const stop = await window.__ilvoHost.listen("radio-state", (e) => seen.push(e.payload));
      const stopRequest = await window.__ilvoHost.listen("radio-request-state", (e) => seen.push(e.payload));
      const answers = [
        await window.__ilvoHost.invoke("relay_radio_state", { json: t }),
        await window.__ilvoHost.invoke("request_radio_state"),
      ];
      await new Promise((r) => setTimeout(r, 200));
      await stop();
      await stopRequest();
      await window.__ilvoHost.invoke("relay_radio_state", { json: "after" });
      await new Promise((r) => setTimeout(r, 200));
      return { seen, answers };
    }, text);
    // The main page itself answers the state request with its own snapshot,
    // which may arrive too; the relayed text and the null come first.
    assert.deepEqual(result.answers, [null, null]);
    assert.deepEqual(result.seen.slice(0, 2), [text, null]);
    assert.ok(!result.seen.includes("after"), "delivered after unlisten");
  });

  it("grants only the listed shell operations", async () => {
    assert.deepEqual(await invoke("shell:os_platform"), { ok: true, value: "linux" });
    assert.deepEqual(await invoke("shell:is_maximized"), { ok: true, value: false });
    for (const name of ["shell:destroy", "shell:set_size", "shell:unminimize", "shell:set_always_on_top"]) {
      const answer = await invoke(name);
      assert.equal(answer.ok, false, name);
    }
    const file = path.join(session.env.XDG_CONFIG_HOME, "autostart", `${IDENTIFIER}.desktop`);
    assert.deepEqual(await invoke("shell:autostart_enable"), { ok: true, value: null });
    assert.match(readFileSync(file, "utf8"), /^Exec=".*ilvo-fm" --hidden$/m);
    assert.deepEqual(await invoke("shell:autostart_is_enabled"), { ok: true, value: true });
    assert.deepEqual(await invoke("shell:autostart_disable"), { ok: true, value: null });
    assert.equal(existsSync(file), false);
    assert.equal((await invoke("shell:open", { url: "file:///etc/passwd" })).ok, false);
    assert.deepEqual(await invoke("shell:open", { url: "https://example.invalid/opened" }), { ok: true, value: null });
    await waitFor(() => openedAddresses().includes("https://example.invalid/opened"), "the system browser");
  });

  it("opens links that ask for a new window in the system browser", async () => {
    await page.evaluate(() => {
      const link = document.createElement("a");
      link.id = "e2e-link";
      link.href = "https://example.invalid/link";
      link.target = "_blank";
      link.textContent = "link";
      document.body.appendChild(link);
    });
    await page.click("#e2e-link");
    await waitFor(() => openedAddresses().includes("https://example.invalid/link"), "the link in the browser");
    assert.equal(page.url(), "ilvo://app/index.html");
  });

  it("keeps the transport from a frame of another origin", async () => {
    await page.evaluate(() => {
      const frame = document.createElement("iframe");
      frame.id = "foreign";
      frame.src = "http://127.0.0.1:18471/";
      document.body.appendChild(frame);
      const local = document.createElement("iframe");
      local.id = "local";
      local.srcdoc = "<p>same origin frame</p>";
      document.body.appendChild(local);
    });
    const foreign = await waitFor(
      () => page.frames().find((f) => f.url().startsWith("http://127.0.0.1:18471")),
      "the foreign frame",
    );
    const probe = await foreign.evaluate(async () => {
      const out = { host: typeof window.__ilvoHost, qt: typeof window.qt };
      // Even holding the raw channel, a frame cannot produce a call the host serves.
      if (window.qt && window.qt.webChannelTransport) {
        out.answer = await new Promise((resolve) => {
          const transport = window.qt.webChannelTransport;
          transport.onmessage = (message) => {
            const data = typeof message.data === "string" ? JSON.parse(message.data) : message.data;
            if (data.type === 1 && data.signal !== undefined && Array.isArray(data.args) && data.args[1] === 7)
              resolve(data.args);
          };
          transport.send(JSON.stringify({ type: 6, object: "ilvoHost", method: "call", args: ["guess", "d", 7, "store_set", { key: "x", value: "y" }], id: 1 }));
          setTimeout(() => resolve("no answer"), 1500);
        });
      }
      return out;
    });
    assert.equal(probe.host, "undefined");
    if (probe.answer && probe.answer !== "no answer") assert.equal(probe.answer[2], false);
    assert.deepEqual(await invoke("store_get", { key: "x" }), { ok: true, value: null });
    const local = page.frames().find((f) => f.name() === "" && f !== page.mainFrame() && f.url() === "about:srcdoc");
    if (local) assert.equal(await local.evaluate(() => typeof window.__ilvoHost), "undefined");
  });

  // A page of the station's radio server in a frame over the player's page,
  // as the schedule and history views embed them.
  const stationFrame = async (path, sandbox) => {
    const address = `http://127.0.0.1:18471${path}`;
    await page.evaluate((src, rules) => {
      const frame = document.createElement("iframe");
      if (rules) frame.sandbox = rules;
      frame.src = src;
      frame.style.cssText = "position:fixed;left:0;top:0;width:400px;height:300px;z-index:99999;background:#fff";
      document.body.appendChild(frame);
    }, address, sandbox);
    return waitFor(() => page.frames().find((f) => f.url() === address), "the station page");
  };

  it("opens a station page's plain link to another site in the browser and follows its own links in place", async () => {
    // The player's frames may show only the station's server: followed in
    // place, a link elsewhere would leave the frame on the engine's "blocked" page.
    // Sandboxed as the schedule and history views have them.
    const station = await stationFrame(
      "/links",
      "allow-scripts allow-same-origin allow-forms allow-popups allow-popups-to-escape-sandbox allow-top-navigation-by-user-activation",
    );
    await station.evaluate(() => {
      document.body.innerHTML = "";
      for (const [id, href] of [
        ["away", "https://example.invalid/plain-link"],
        ["handled", "https://example.invalid/handled"],
        ["own", "/own-page"],
      ]) {
        const link = Object.assign(document.createElement("a"), { id, href, textContent: id });
        link.style.cssText = "display:block;height:40px";
        document.body.appendChild(link);
      }
      // A link the page handles itself, from a handler on its window.
      window.addEventListener("click", (e) => {
        if (e.target.id === "handled") e.preventDefault();
      });
    });
    await station.click("#away");
    await waitFor(() => openedAddresses().includes("https://example.invalid/plain-link"), "the link in the browser");
    await station.click("#handled");
    await sleep(500);
    assert.equal(station.url(), "http://127.0.0.1:18471/links");
    const fromPage = ["https://example.invalid/plain-link", "https://example.invalid/handled"];
    assert.deepEqual(openedAddresses().filter((a) => fromPage.includes(a)), ["https://example.invalid/plain-link"]);
    // Links the page aims at a frame of its own, by default for the document, stay there.
    await station.evaluate(() => {
      document.head.appendChild(Object.assign(document.createElement("base"), { target: "inner" }));
      document.body.appendChild(Object.assign(document.createElement("iframe"), { name: "inner" }));
      const link = Object.assign(document.createElement("a"), { id: "aimed", href: "https://example.invalid/aimed", textContent: "aimed" });
      link.style.cssText = "display:block;height:40px";
      document.body.prepend(link);
    });
    await station.click("#aimed");
    await sleep(500);
    assert.ok(!openedAddresses().includes("https://example.invalid/aimed"), openedAddresses().join(" "));
    await station.evaluate(() => document.querySelector("base").remove());
    await station.click("#own");
    await waitFor(() => page.frames().some((f) => f.url() === "http://127.0.0.1:18471/own-page"), "the station's own page in place");
    assert.ok(!openedAddresses().some((a) => a.includes("own-page")), openedAddresses().join(" "));
    assert.equal(page.url(), "ilvo://app/index.html");
    await page.evaluate(() => document.querySelector('iframe[src$="/links"]').remove());
  });

  it("hands a click in a station page's own frames to the system only for the addresses it may open", async () => {
    // The station's embedded pages may carry frames of their own (an advert,
    // say); a link there that targets such a frame, with a scheme the engine
    // does not load, would reach whatever program claims that scheme.
    const outer = await stationFrame("/nested");
    await outer.evaluate(() => {
      document.body.innerHTML = '<iframe name="inner"></iframe>';
      for (const [id, href] of [
        ["custom", "ilvoprobe:nested"],
        ["mail", "mailto:studio@example.invalid"],
      ]) {
        const link = Object.assign(document.createElement("a"), { id, href, target: "inner", textContent: id });
        link.style.cssText = "display:block;height:40px";
        document.body.appendChild(link);
      }
    });
    await outer.click("#custom");
    await sleep(300);
    await outer.click("#mail");
    await waitFor(() => openedAddresses().includes("mailto:studio@example.invalid"), "the mail handler");
    await sleep(1000);
    assert.ok(!openedAddresses().some((a) => a.startsWith("ilvoprobe:")), openedAddresses().join(" "));
    assert.equal(page.url(), "ilvo://app/index.html");
    await page.evaluate(() => document.querySelector('iframe[src$="/nested"]').remove());
  });

  it("starts the mail program once for a click in a station page, however often its scripts then ask", async () => {
    // For a few seconds after a click the engine lets the page's scripts send
    // its own frames to mail addresses as often as they like.
    await sleep(5000); // the last case's mail address went out moments ago
    const outer = await stationFrame("/repeat");
    await outer.evaluate(() => {
      document.body.innerHTML = '<iframe name="inner"></iframe>';
      const button = Object.assign(document.createElement("button"), { id: "go", textContent: "go" });
      button.style.cssText = "display:block;height:40px";
      button.onclick = () => {
        for (const i of [1, 2, 3]) {
          setTimeout(() => {
            window.frames[0].location.href = `mailto:again-${i}@example.invalid`;
          }, (i - 1) * 700);
        }
      };
      document.body.appendChild(button);
    });
    const sent = () => openedAddresses().filter((a) => a.includes("again-"));
    await outer.click("#go");
    await waitFor(() => sent().length > 0, "the mail program");
    await sleep(2000);
    assert.deepEqual(sent(), ["mailto:again-1@example.invalid"]);
    await page.evaluate(() => document.querySelector('iframe[src$="/repeat"]').remove());
  });

  it("stays on its own document when the main frame is sent elsewhere", async () => {
    // Sends the main frame to `address`, then checks the page is still the player's.
    const sendMainFrame = async (address) => {
      // From a timer, so the evaluation has answered before the navigation starts.
      await page.evaluate((to) => {
        setTimeout(() => {
          location.href = to;
        }, 10);
      }, address);
      await sleep(1000);
      assert.equal(page.url(), "ilvo://app/index.html");
      assert.deepEqual(await invoke("get_platform"), { ok: true, value: "linux" });
    };
    await sendMainFrame("https://example.invalid/elsewhere");
    await waitFor(() => openedAddresses().includes("https://example.invalid/elsewhere"), "the address in the browser");
    // Another document of the application's own origin is refused too, and goes nowhere.
    await sendMainFrame("ilvo://app/ads.json");
    assert.ok(!openedAddresses().some((a) => a.startsWith("ilvo:")), openedAddresses().join(" "));
    // puppeteer holds every new target paused for its debugger, which would
    // stall the opener, so the pop-up is asked for while it is away. The
    // evaluation counts as a user's gesture, and the first pop-up uses it up:
    // the second is a script's own and opens nothing.
    await page.evaluate(() => {
      setTimeout(() => {
        window.open("https://example.invalid/popup");
        window.open("https://example.invalid/unasked");
      }, 500);
    });
    await browser.disconnect();
    await sleep(2500);
    browser = await session.connect(player);
    page = await session.page(browser, "/index.html");
    assert.equal(browser.targets().filter((t) => t.type() === "page" && !t.url().startsWith("ilvo:")).length, 0);
    assert.deepEqual(await invoke("get_platform"), { ok: true, value: "linux" });
    await waitFor(() => openedAddresses().includes("https://example.invalid/popup"), "the pop-up in the browser");
    assert.ok(!openedAddresses().includes("https://example.invalid/unasked"), openedAddresses().join(" "));
  });
  it("opens and closes the mini player", async () => {
    assert.deepEqual(await invoke("create_mini_player"), { ok: true, value: null });
    await waitFor(() => browser.targets().some((t) => t.url().endsWith("/index.html#/mini")), "the mini page");
    assert.deepEqual(await invoke("close_mini_player"), { ok: true, value: null });
    await waitFor(() => !browser.targets().some((t) => t.url().endsWith("/index.html#/mini")), "the mini page to go");
  });
});
