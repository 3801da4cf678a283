import { expect, test } from "vitest";
import { openApp } from "./harness";

test("speaker glyph and percentage follow the volume; muted shows 0 and a slider move unmutes", async () => {
  const app = await openApp({ storage: { ilvo_volume: "0.49" } });
  await app.waitText("player-percent", "49%");
  expect(await app.attr("player-mute", "data-glyph")).toBe("low");
  // Read out as the percentage shown, not the slider's 0–1 value.
  expect(await app.attr("player-volume", "aria-valuetext")).toBe("49%");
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
  expect(await app.attr("player-volume", "aria-valuetext")).toBe("Muted");

  // Moving the slider while muted ends the mute.
  await app.setRange("player-volume", 0.3);
  await app.waitText("player-percent", "30%");
  expect(await app.attr("player-mute", "data-glyph")).toBe("low");

  await app.setRange("player-volume", 0);
  await app.waitText("player-percent", "0%");
  expect(await app.attr("player-mute", "data-glyph")).toBe("muted");
});

test("the mouse wheel over the volume control moves it 5 % a notch, stored, within 0–100 %; a touchpad's small turns add up", async () => {
  const app = await openApp({ storage: { ilvo_volume: "0.98" } });
  await app.waitText("player-percent", "98%");
  const slider = await app.page.$(app.sel("player-volume"));
  const box = (await slider!.boundingBox())!;
  await app.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);

  await app.page.mouse.wheel({ deltaY: -120 });
  await app.waitText("player-percent", "100%");
  await app.page.mouse.wheel({ deltaY: -120 });
  await app.page.mouse.wheel({ deltaY: 120 });
  await app.waitText("player-percent", "95%");
  expect((await app.storage()).ilvo_volume).toBe("0.95");

  // A touchpad turns a tenth of a notch per event: ten of them make one step, not ten.
  await app.page.$eval(app.sel("player-volume"), (n) => {
    for (let i = 0; i < 10; i++) n.dispatchEvent(new WheelEvent("wheel", { deltaY: 1.2, wheelDeltaY: -12, bubbles: true, cancelable: true } as WheelEventInit));
  });
  await app.waitText("player-percent", "90%");
});

test("the wheel while muted: up starts from 0 and ends the mute, down keeps the level the mute will bring back", async () => {
  const app = await openApp({ storage: { ilvo_volume: "0.4" } });
  await app.waitText("player-percent", "40%");
  await app.click("player-mute");
  await app.waitText("player-percent", "0%");
  const slider = await app.page.$(app.sel("player-volume"));
  const box = (await slider!.boundingBox())!;
  await app.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);

  await app.page.mouse.wheel({ deltaY: 120 });
  await new Promise((r) => setTimeout(r, 150));
  expect((await app.storage()).ilvo_volume).toBe("0.4");
  await app.click("player-mute");
  await app.waitText("player-percent", "40%");

  await app.click("player-mute");
  await app.waitText("player-percent", "0%");
  await app.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await app.page.mouse.wheel({ deltaY: -120 });
  await app.waitText("player-percent", "5%");
  expect(await app.attr("player-mute", "data-glyph")).toBe("low");
});
