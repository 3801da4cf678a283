import { expect, test } from "vitest";
import { hosts, openApp } from "./harness";
import { answerUpdateCheck, openTab, texts, updateRequests } from "./screens";

const update = (extra: Record<string, unknown> = {}) => ({
  status: "success",
  data: {
    update_available: true,
    current_version: "1.0.0",
    latest_version: "1.2.0",
    download_url: "https://downloads.example/ilvo-fm-1.2.0.exe",
    ...extra,
  },
});

test("an available update shows the dialog with its changes; \"Later\" leaves the version line until the next visit", async () => {
  const app = await openApp({ platform: "win32" });
  await answerUpdateCheck(app, update({ changelog: { features: ["Faster start", "Sleep timer presets"] } }));
  await openTab(app, "settings");
  await app.page.waitForSelector('[data-testid="update-dialog"]');
  expect(await updateRequests(app)).toEqual([`${hosts.website}/api/update.php?current_version=1.0.0&device=win32`]);
  expect(await app.text("update-current")).toBe("Current Version: 1.0.0");
  expect(await app.text("update-latest")).toBe("Latest Version: 1.2.0");
  expect(await texts(app, "update-feature")).toEqual(["Faster start", "Sleep timer presets"]);
  await app.shot("update-dialog");

  // "Download Update" asks for a new browsing window and keeps the dialog.
  await app.page.evaluate(() => {
    (window as any).__opened = [];
    window.open = ((url: string) => ((window as any).__opened.push(url), null)) as typeof window.open;
  });
  await app.click("update-download");
  expect(await app.page.evaluate(() => (window as any).__opened)).toEqual(["https://downloads.example/ilvo-fm-1.2.0.exe"]);
  expect(await app.exists("update-dialog")).toBe(true);

  await app.click("update-later");
  await app.waitText("update-version-line", "Version 1.0.0 (Windows)");
  expect(await app.exists("update-dialog")).toBe(false);

  await app.click("tab-home");
  await openTab(app, "settings");
  await app.page.waitForSelector('[data-testid="update-dialog"]');
  expect(await updateRequests(app)).toHaveLength(2);
});

test("an update without a changelog has nothing between \"What's New\" and the buttons; an error status with a document counts", async () => {
  const app = await openApp({ platform: "linux" });
  await answerUpdateCheck(app, update(), 500);
  await openTab(app, "settings");
  await app.page.waitForSelector('[data-testid="update-dialog"]');
  expect(await texts(app, "update-feature")).toEqual([]);
  expect(await app.text("update-changelog")).toBe("");
});

test("no update keeps the version line with the system's name", async () => {
  const app = await openApp({ platform: "darwin" });
  await answerUpdateCheck(app, { data: { update_available: false } });
  await openTab(app, "settings");
  await app.until(() => ((window as any).__updateRequests ?? []).length === 1);
  expect(await app.text("update-version-line")).toBe("Version 1.0.0 (macOS)");
  expect(await app.exists("update-dialog")).toBe(false);
});

test.each([
  ["dark", true],
  ["light", false],
])("keyboard focus in the update box under a %s system scheme: the light band only on the dark box", async (scheme, band) => {
  const app = await openApp({ platform: "linux" });
  await app.page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
  await answerUpdateCheck(app, update());
  await openTab(app, "settings");
  await app.page.waitForSelector('[data-testid="update-dialog"]');
  await app.page.keyboard.press("Tab");
  expect(await app.page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("update-download");
  const shadow = await app.page.$eval(app.sel("update-download"), (n) => getComputedStyle(n).boxShadow);
  expect(shadow.includes("rgb(141, 211, 237)")).toBe(band);
});
