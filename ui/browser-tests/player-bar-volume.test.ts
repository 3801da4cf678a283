import { expect, test } from "vitest";
import { openApp } from "./harness";

test("speaker glyph and percentage follow the volume; muted shows 0 and a slider move unmutes", async () => {
  const app = await openApp({ storage: { ilvo_volume: "0.49" } });
  await app.waitText("player-percent", "49%");
  expect(await app.attr("player-mute", "data-glyph")).toBe("low");
  expect(await app.page.$eval(app.sel("player-volume"), (n) => (n as HTMLInputElement).value)).toBe("0.49");

  await app.setRange("player-volume", 0.5);
  await app.waitText("player-percent", "50%");
  expect(await app.attr("player-mute", "data-glyph")).toBe("high");
  expect((await app.storage()).ilvo_volume).toBe("0.5");

  await app.setRange("player-volume", 0.8);
  await app.click("player-mute");
  await app.waitText("player-percent", "0%");
  expect(await app.attr("player-mute", "data-glyph")).toBe("muted");
  expect(await app.page.$eval(app.sel("player-volume"), (n) => (n as HTMLInputElement).value)).toBe("0");

  // Moving the slider while muted ends the mute.
  await app.setRange("player-volume", 0.3);
  await app.waitText("player-percent", "30%");
  expect(await app.attr("player-mute", "data-glyph")).toBe("low");

  await app.setRange("player-volume", 0);
  await app.waitText("player-percent", "0%");
  expect(await app.attr("player-mute", "data-glyph")).toBe("muted");
});

test("the mouse wheel over the volume control moves it in steps of 5 %, stored, from 0 while muted, within 0–100 %", async () => {
  const app = await openApp({ storage: { ilvo_volume: "0.98" } });
  await app.waitText("player-percent", "98%");
  const slider = await app.page.$(app.sel("player-volume"));
  const box = (await slider!.boundingBox())!;
  await app.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);

  await app.page.mouse.wheel({ deltaY: -100 });
  await app.waitText("player-percent", "100%");
  await app.page.mouse.wheel({ deltaY: -100 });
  await app.page.mouse.wheel({ deltaY: 100 });
  await app.waitText("player-percent", "95%");
  expect((await app.storage()).ilvo_volume).toBe("0.95");

  await app.click("player-mute");
  await app.waitText("player-percent", "0%");
  await app.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await app.page.mouse.wheel({ deltaY: -100 });
  await app.waitText("player-percent", "5%");
  expect(await app.attr("player-mute", "data-glyph")).toBe("low");
});
