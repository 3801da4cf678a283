// Start-up without a window manager: the page at the application origin, the
// "--hidden" start, the hand-over of a second launch, and the content policy.
import assert from "node:assert/strict";
import http from "node:http";
import { before, describe, it } from "node:test";

import { useSession, waitFor } from "./harness.mjs";

describe("a start with --hidden", () => {
  const session = useSession();
  let player;
  let page;

  before(async () => {
    player = await session.launch(["--hidden"]);
    const browser = await session.connect(player);
    page = await session.page(browser, "/index.html");
  });

  it("serves the page titled Ilvo FM at the application origin", async () => {
    assert.equal(await page.title(), "Ilvo FM");
    const url = new URL(page.url());
    assert.equal(url.protocol, "ilvo:");
    assert.equal(url.pathname, "/index.html");
    // The page really ran its script, not just an empty document.
    assert.ok(await page.evaluate(() => document.querySelector("#root")?.childElementCount > 0));
  });

  it("keeps every window hidden", async () => {
    assert.deepEqual(await session.windows("Ilvo FM"), []);
    assert.equal(await page.evaluate(() => document.visibilityState), "hidden");
  });

  it("refuses a page fetch to a host the policy does not list", async () => {
    let hits = 0;
    const server = http.createServer((request, response) => {
      hits += 1;
      response.setHeader("Access-Control-Allow-Origin", "*");
      response.end("{}");
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    const url = `http://127.0.0.1:${server.address().port}/now-playing.json`;

    const outcome = await page.evaluate(async (address) => {
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));
      try {
        await fetch(address, { cache: "no-store" });
        return { fetched: true, violations };
      } catch (error) {
        await new Promise((resolve) => setTimeout(resolve, 200));
        return { fetched: false, error: String(error), violations };
      }
    }, url);
    server.close();

    assert.equal(outcome.fetched, false, "the fetch must fail");
    assert.ok(outcome.violations.includes("connect-src"), JSON.stringify(outcome));
    assert.equal(hits, 0, "no request may reach the unlisted host");
  });

  it("a second launch exits 0 and brings the hidden main window back, same page", async () => {
    await page.evaluate(() => {
      window.__samePage = "yes";
    });
    const second = await session.launch(["--hidden", "some", "arguments"], { debug: false });
    const exit = await second.waitForExit(10000);
    assert.ok(exit, `the second launch is still running:\n${second.output}`);
    assert.equal(exit.code, 0, second.output);

    const shown = await waitFor(async () => {
      const ids = await session.windows("Ilvo FM — Lunvar");
      return ids.length ? ids : null;
    }, "the main window to be shown");
    assert.equal(shown.length, 1);
    // No second main window was made, and the page was not reloaded.
    assert.equal((await session.windows("Ilvo FM — Lunvar", { visible: false })).length, 1);
    assert.equal(await page.evaluate(() => window.__samePage), "yes");
    assert.ok(player.running, "the first instance keeps running");
  });

  it("a launch that gets no answer from a frozen instance says so in a message box, then ends with code 1", async () => {
    process.kill(player.process.pid, "SIGSTOP");
    try {
      const later = await session.launch([], { debug: false });
      // The later launch knocks for 5 s before it gives up.
      const [box] = await waitFor(async () => {
        const ids = await session.windows("^Ilvo FM$");
        return ids.length ? ids : null;
      }, "the message box", 20000);
      assert.ok(later.running, "the launch must wait for the box to be answered");
      await session.x("xdotool", ["windowfocus", "--sync", box]);
      await session.x("xdotool", ["key", "Return"]);
      const exit = await later.waitForExit(10000);
      assert.equal(exit?.code, 1, later.output);
      assert.match(later.output, /error while running Ilvo FM: another instance is running but does not answer/);
    } finally {
      process.kill(player.process.pid, "SIGCONT");
    }
  });
});
