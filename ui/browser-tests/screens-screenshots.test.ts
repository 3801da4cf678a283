import { expect, test } from "vitest";
import { openApp } from "./harness";
import { nowPlayingWithHistory, openTab, type TabId } from "./screens";

const tabs: TabId[] = ["home", "schedule", "history", "settings"];

test.each(["dark", "light"])("screenshots of every tab in the %s theme", async (theme) => {
  const app = await openApp({ storage: { ilvo_theme: theme }, nowPlaying: nowPlayingWithHistory(12) });
  await app.waitText("hero-title", "River of Lanterns");
  await app.page.waitForSelector('[data-testid="notices-marquee"]');
  for (const tab of tabs) {
    await openTab(app, tab);
    // Let pictures settle and fades finish before the picture is taken.
    await new Promise((r) => setTimeout(r, 600));
    expect(await app.page.evaluate(() => document.documentElement.className)).toContain(`theme-${theme}`);
    await app.shot(`main-${tab}-${theme}`);
    if (tab === "home" || tab === "settings") {
      // The lower half of the long views, scrolled inside the content area.
      await app.page.evaluate(() => {
        for (const el of document.querySelectorAll<HTMLElement>(".now-playing, .settings")) el.scrollTop = el.scrollHeight;
      });
      await new Promise((r) => setTimeout(r, 600));
      await app.shot(`main-${tab}-${theme}-lower`);
    }
  }
});
