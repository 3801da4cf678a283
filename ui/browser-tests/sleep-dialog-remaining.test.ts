import { test } from "vitest";
import { openApp } from "./harness";

// The timer counts from the wall clock at each one-second tick. With the
// page's clock stopped, moving it forward lands the next tick on an exact
// number of seconds left.
test("remaining time reads 1h 2m 5s, 1m 5s and 9s; the pill reads 0m in the last minute; the panel goes at zero", async () => {
  const app = await openApp();
  await app.freezeClock();
  await app.click("control-sleep");
  await app.setRange("sleep-slider", 63);
  await app.click("sleep-set");
  await app.click("control-sleep");
  await app.waitText("sleep-remaining", "1h 3m 0s");

  let left = 63 * 60;
  const leave = async (seconds: number) => {
    await app.advanceClock((left - seconds) * 1000);
    left = seconds;
  };
  await leave(3725);
  await app.waitText("sleep-remaining", "1h 2m 5s");
  await app.waitText("sleep-pill", "62m");
  await leave(65);
  await app.waitText("sleep-remaining", "1m 5s");
  await app.waitText("sleep-pill", "1m");
  await leave(60);
  await app.waitText("sleep-remaining", "1m 0s");
  await leave(59);
  await app.waitText("sleep-remaining", "59s");
  await app.waitText("sleep-pill", "0m");
  await leave(9);
  await app.waitText("sleep-remaining", "9s");
  await leave(0);
  await app.waitGone("sleep-active");
  await app.waitGone("sleep-pill");
  // The dialog stays open when the timer runs out.
  await app.page.waitForSelector(app.sel("sleep-dialog"));
});
