import { expect, test } from "vitest";
import { openApp } from "./harness";

test("custom slider stays within 1 to 180, reads minutes, starts at 30 at every opening, and Set uses it", async () => {
  const app = await openApp();
  await app.freezeClock();
  await app.click("control-sleep");
  expect(await app.exists("sleep-active")).toBe(false);
  expect(await app.text("sleep-minutes")).toBe("30");
  const range = await app.page.$eval(app.sel("sleep-slider"), (n) => {
    const i = n as HTMLInputElement;
    return [i.min, i.max, i.step, i.value];
  });
  expect(range).toEqual(["1", "180", "1", "30"]);

  for (const [input, shown] of [
    [0, "1"],
    [1, "1"],
    [500, "180"],
    [180, "180"],
    [90, "90"],
  ] as const) {
    await app.setRange("sleep-slider", input);
    await app.waitText("sleep-minutes", shown);
    expect(await app.page.$eval(".sd-minutes-unit", (n) => n.textContent)).toBe(" minutes");
  }
  await app.setRange("sleep-slider", 1);
  await app.waitText("sleep-minutes", "1");

  // Closing without a change: the × and a click on the dimmed area.
  await app.click("sleep-close");
  await app.waitGone("sleep-dialog");
  expect(await app.exists("sleep-pill")).toBe(false);
  await app.click("control-sleep");
  expect(await app.text("sleep-minutes")).toBe("30");
  await app.page.mouse.click(5, 400);
  await app.waitGone("sleep-dialog");
  expect(await app.exists("sleep-pill")).toBe(false);

  // A press that starts inside the box and is let go over the dimmed area is
  // a change of mind, not a click outside: the dialog and its minutes stay.
  await app.click("control-sleep");
  await app.setRange("sleep-slider", 77);
  const quick = (await (await app.page.$(app.sel("sleep-quick-120")))!.boundingBox())!;
  await app.page.mouse.move(quick.x + quick.width / 2, quick.y + quick.height / 2);
  await app.page.mouse.down();
  await app.page.mouse.move(5, 400, { steps: 4 });
  await app.page.mouse.up();
  await new Promise((r) => setTimeout(r, 200));
  expect(await app.exists("sleep-dialog")).toBe(true);
  expect(await app.text("sleep-minutes")).toBe("77");
  expect(await app.exists("sleep-pill")).toBe(false);
  await app.click("sleep-close");
  await app.waitGone("sleep-dialog");

  await app.click("control-sleep");
  await app.setRange("sleep-slider", 2);
  await app.click("sleep-set");
  await app.waitGone("sleep-dialog");
  await app.waitText("sleep-pill", "2m");
  await app.click("control-sleep");
  await app.waitText("sleep-remaining", "2m 0s");
});
