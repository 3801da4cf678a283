import { expect, test } from "vitest";
import { openApp } from "./harness";

test("framed by another page, the player draws and starts nothing", async () => {
  const app = await openApp({});
  await app.page.waitForSelector(app.sel("main-layout"));
  const framed = await app.page.evaluate(async () => {
    const frame = document.createElement("iframe");
    frame.src = location.href;
    document.body.appendChild(frame);
    await new Promise((resolve) => frame.addEventListener("load", resolve, { once: true }));
    await new Promise((resolve) => setTimeout(resolve, 500));
    const doc = frame.contentDocument!;
    return doc.getElementById("root")?.childElementCount;
  });
  expect(framed).toBe(0);
});
