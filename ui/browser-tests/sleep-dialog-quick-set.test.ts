import { expect, test } from "vitest";
import { openApp } from "./harness";

test("each quick set starts its timer and closes the dialog; the sidebar pill shows the whole minutes", async () => {
  const app = await openApp();
  // A stopped clock keeps every tick on the whole minutes just set.
  await app.freezeClock();
  expect(await app.exists("sleep-pill")).toBe(false);
  const labels: string[] = [];
  for (const [minutes, pill] of [
    [5, "5m"],
    [15, "15m"],
    [30, "30m"],
    [45, "45m"],
    [120, "120m"],
    [60, "60m"], // "1 hour" while a timer runs replaces it
  ] as const) {
    await app.click("control-sleep");
    labels.push(await app.text(`sleep-quick-${minutes}`));
    await app.click(`sleep-quick-${minutes}`);
    await app.waitGone("sleep-dialog");
    await app.waitText("sleep-pill", pill);
  }
  expect(labels.sort()).toEqual(["1 hour", "15 min", "2 hours", "30 min", "45 min", "5 min"].sort());
  expect(await app.attr("control-sleep", "class")).toContain("side-item--sleep");

  // The quick-set buttons in their order.
  await app.click("control-sleep");
  const order = await app.page.$$eval(".sd-quick", (b) => b.map((n) => (n as HTMLElement).innerText.trim()));
  expect(order).toEqual(["5 min", "15 min", "30 min", "45 min", "1 hour", "2 hours"]);
  expect(await app.text("sleep-remaining")).toBe("1h 0m 0s");
  await app.shot("sleep-dialog-active");

  await app.click("sleep-cancel");
  await app.waitGone("sleep-dialog");
  await app.waitGone("sleep-pill");
  expect(await app.attr("control-sleep", "class")).not.toContain("side-item--sleep");
});
