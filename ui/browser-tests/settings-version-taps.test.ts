import { expect, test } from "vitest";
import { openApp } from "./harness";
import { openTab } from "./screens";

test("seven taps on the version line unlock the developer options, which survive a reload until hidden", async () => {
  const app = await openApp();
  await openTab(app, "settings");
  expect(await app.text("version-line")).toBe("Version 1.0.0");
  expect(await app.exists("version-hint")).toBe(false);

  const hints: string[] = [];
  for (let tap = 1; tap <= 6; tap++) {
    await app.click("version-line");
    hints.push(await app.text("version-hint"));
  }
  expect(hints).toEqual([
    "(6 taps to unlock)",
    "(5 taps to unlock)",
    "(4 taps to unlock)",
    "(3 taps to unlock)",
    "(2 taps to unlock)",
    "(1 tap to unlock)",
  ]);
  expect(await app.exists("dev-options")).toBe(false);

  // The count lives with the window, not the view: a tab switch keeps it.
  await openTab(app, "home");
  await openTab(app, "settings");
  expect(await app.text("version-hint")).toBe("(1 tap to unlock)");

  await app.click("version-line");
  await app.waitText("version-line", "⚙ Version 1.0.0 · Dev mode active");
  expect(await app.exists("version-hint")).toBe(false);
  expect(await app.exists("dev-options")).toBe(true);
  expect((await app.storage()).ilvo_dev_unlocked).toBe("1");

  await app.reload();
  await openTab(app, "settings");
  await app.waitText("version-line", "⚙ Version 1.0.0 · Dev mode active");
  expect(await app.text("active-style")).toBe("Classic Bars");
  expect(await app.text("active-carousel")).toBe("Recent + Ads");
  await app.page.$eval('[data-testid="dev-options"]', (n) => n.scrollIntoView());
  await app.shot("settings-developer-options");

  await app.click("hide-dev-options");
  await app.waitText("version-line", "Version 1.0.0");
  expect(await app.exists("dev-options")).toBe(false);
  expect((await app.storage()).ilvo_dev_unlocked).toBeUndefined();

  // A new count starts at one.
  await app.click("version-line");
  expect(await app.text("version-hint")).toBe("(6 taps to unlock)");

  await app.reload();
  await openTab(app, "settings");
  expect(await app.text("version-line")).toBe("Version 1.0.0");
  expect(await app.exists("dev-options")).toBe(false);
});

test("unlocked from the keyboard, the version line stays in sight with the options above it", async () => {
  const app = await openApp();
  await openTab(app, "settings");
  await app.page.focus(app.sel("version-line"));
  for (let tap = 1; tap <= 7; tap++) await app.page.keyboard.press("Enter");
  await app.waitText("version-line", "⚙ Version 1.0.0 · Dev mode active");
  const inSight = (id: string) =>
    app.page.$eval(app.sel(id), (n) => {
      const box = n.getBoundingClientRect();
      const content = document.querySelector('[data-testid="content"]')!.getBoundingClientRect();
      return box.bottom > content.top && box.top < content.bottom && box.bottom <= content.bottom;
    });
  expect(await app.page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("version-line");
  expect(await inSight("version-line")).toBe(true);
  expect(await inSight("hide-dev-options")).toBe(true);
});
