import { expect, test } from "vitest";
import { hosts, openApp } from "./harness";
import { bidiEnds, promotions } from "./screens";

test("ads show only the parts they have; an empty label reads \"Learn More\"", async () => {
  const app = await openApp({
    fetchJson: {
      "/promotion/ads.json": promotions({
        ads: [
          { id: "full", imageUrl: `${hosts.website}/ad.png`, title: "Full", description: "Everything", linkUrl: `${hosts.website}/full`, buttonLabel: "Visit" },
          { id: "bare", title: "Bare card" },
          { id: "nolabel", title: "No label", linkUrl: `${hosts.website}/nolabel`, buttonLabel: "" },
        ],
      }),
    },
  });
  await app.page.waitForSelector('[data-testid="ad-card"]');
  const cards = await app.page.$$eval('[data-testid="ad-card"]', (nodes) =>
    nodes.map((n) => ({
      title: n.querySelector('[data-testid="ad-card-title"]')?.textContent,
      thumb: !!n.querySelector('[data-testid="ad-card-thumb"]'),
      description: n.querySelector('[data-testid="ad-card-description"]')?.textContent ?? null,
      button: n.querySelector('[data-testid="ad-card-button"]')?.textContent ?? null,
    })),
  );
  expect(cards).toEqual([
    { title: "Full", thumb: true, description: "Everything", button: "Visit" },
    { title: "Bare card", thumb: false, description: null, button: null },
    { title: "No label", thumb: false, description: null, button: "Learn More" },
  ]);

  await app.page.click('[data-testid="ad-card"]:nth-child(3) [data-testid="ad-card-button"]');
  await app.until(() => (window as any).__hostCalls.some((c: any) => c.cmd === "shell:open"));
  expect((await app.calls("shell:open"))[0].args).toEqual({ url: `${hosts.website}/nolabel` });
});

test("a long button label is cut short, and the title and the card's edge stay", async () => {
  const app = await openApp({
    fetchJson: {
      "/promotion/ads.json": promotions({
        ads: [
          {
            id: "long",
            title: "Valley Bakery",
            description: `Fresh${"bread".repeat(80)}`,
            linkUrl: `${hosts.website}/long`,
            buttonLabel: "Get your tickets for the whole summer festival season now ".repeat(3),
          },
        ],
      }),
    },
  });
  await app.page.waitForSelector('[data-testid="ad-card"]');
  const box = await app.page.$eval('[data-testid="ad-card"]', (card) => {
    const rect = (id: string) => card.querySelector(`[data-testid="${id}"]`)!.getBoundingClientRect();
    const description = card.querySelector('[data-testid="ad-card-description"]') as HTMLElement;
    return {
      cardRight: card.getBoundingClientRect().right,
      buttonRight: rect("ad-card-button").right,
      title: rect("ad-card-title").width,
      descriptionFits: description.scrollWidth <= description.clientWidth,
    };
  });
  expect(box.buttonRight).toBeLessThanOrEqual(box.cardRight);
  expect(box.title).toBeGreaterThan(100);
  expect(box.descriptionFits).toBe(true);
});

test("a right-to-left ad title and description read right to left", async () => {
  const app = await openApp({
    fetchJson: {
      "/promotion/ads.json": promotions({ ads: [{ id: "rtl", title: "מבצע חם!", description: "רק השבוע!" }] }),
    },
  });
  await app.page.waitForSelector('[data-testid="ad-card"]');
  for (const id of ["ad-card-title", "ad-card-description"]) {
    // The exclamation mark ends the sentence, so it stands at its left.
    const { mark, first } = await bidiEnds(app, id);
    expect(mark, id).toBeLessThan(first);
  }
});
