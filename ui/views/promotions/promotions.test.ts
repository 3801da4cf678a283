import { describe, expect, it, vi } from "vitest";
import feed from "./__fixtures__/ads.json";
import { activePromotions, loadPromotions, promotionsPagePath, startPromotionsLoad } from "./promotions";

const url = "https://maker.example/promotion/ads.json";

function jsonResponse(body: string, status = 200): Response {
  return new Response(body, { status, headers: { "content-type": "application/json" } });
}

describe("activePromotions", () => {
  it("keeps only entries whose active is true, in document order", () => {
    const lists = activePromotions(feed);
    expect(lists.notices.map((n) => n.id)).toEqual(["n1", "n4"]);
    expect(lists.banners.map((b) => b.id)).toEqual(["b1", "b3"]);
    expect(lists.ads.map((a) => a.id)).toEqual(["a1", "a2", "a3"]);
    expect(lists.banners[1]).toMatchObject({ subtitle: "", linkUrl: "" });
  });

  it("leaves out notices without text", () => {
    const notices = [
      { id: "a", text: "Live tonight", active: true },
      { id: "b", active: true },
      { id: "c", text: "  ", active: true },
      { id: "d", text: { x: 1 }, active: true },
    ];
    expect(activePromotions({ notices }).notices.map((n) => n.id)).toEqual(["a"]);
  });

  it("drops links that are not web addresses", () => {
    const ad = activePromotions(feed).ads.find((a) => a.id === "a3")!;
    expect(ad.linkUrl).toBe("");
  });

  it.each([" https://a.example/x", "\nhttps://a.example/x\t", "HTTPS://A.example/x"])(
    "hands on %j in the form the host opens",
    (linkUrl) => {
      const lists = activePromotions({
        ads: [{ id: "x", active: true, title: "T", linkUrl }],
        banners: [{ id: "y", active: true, imageUrl: "https://a.example/b.png", linkUrl }],
      });
      expect(lists.ads[0].linkUrl).toBe("https://a.example/x");
      expect(lists.banners[0].linkUrl).toBe("https://a.example/x");
    },
  );

  it.each([
    ["no lists", {}],
    ["lists of the wrong type", { notices: "x", banners: { a: 1 }, ads: 3 }],
    ["entries that are not objects", { notices: [null, 1, "t", [true]] }],
    ["a bare array", [1, 2]],
    ["a number", 5],
  ])("gives empty lists for %s", (_name, doc) => {
    expect(activePromotions(doc)).toEqual({ notices: [], banners: [], ads: [] });
  });

  it("shows banners and ads of a feed without notices", () => {
    const lists = activePromotions({ banners: feed.banners, ads: feed.ads });
    expect(lists.notices).toEqual([]);
    expect(lists.banners).toHaveLength(2);
    expect(lists.ads).toHaveLength(3);
  });
});

describe("loadPromotions", () => {
  it("asks the bridge with the promotions address and never the page", async () => {
    const fetchJson = vi.fn(async () => feed);
    const pageFetch = vi.fn();
    const result = await loadPromotions({ fetchJson, pageFetch, promotionsUrl: url });
    expect(fetchJson).toHaveBeenCalledWith(url);
    expect(pageFetch).not.toHaveBeenCalled();
    expect(result?.notices).toHaveLength(2);
  });

  it("does not fall back to the page when the bridge yields nothing", async () => {
    const pageFetch = vi.fn(async () => jsonResponse(JSON.stringify(feed)));
    const result = await loadPromotions({ fetchJson: async () => null, pageFetch, promotionsUrl: url });
    expect(result).toBeNull();
    expect(pageFetch).not.toHaveBeenCalled();
  });

  it("without a bridge requests the page path with the cache bypassed", async () => {
    const pageFetch = vi.fn(async () => jsonResponse(JSON.stringify(feed)));
    const result = await loadPromotions({ pageFetch, promotionsUrl: url });
    expect(pageFetch).toHaveBeenCalledWith(promotionsPagePath, { cache: "no-store" });
    expect(result?.ads).toHaveLength(3);
  });

  it.each([
    ["a 404", async () => jsonResponse(JSON.stringify(feed), 404)],
    ["a body that is not JSON", async () => jsonResponse("<html>")],
    ["a network error", async () => Promise.reject(new TypeError("Failed to fetch"))],
  ])("yields nothing, silently, for %s", async (_name, pageFetch) => {
    const log = vi.spyOn(console, "error");
    const warn = vi.spyOn(console, "warn");
    expect(await loadPromotions({ pageFetch, promotionsUrl: url })).toBeNull();
    expect(log).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
  });

  it("yields nothing when the bridge call itself fails", async () => {
    const fetchJson = async () => Promise.reject(new Error("refused"));
    expect(await loadPromotions({ fetchJson, promotionsUrl: url })).toBeNull();
  });
});

describe("startPromotionsLoad", () => {
  function deferred() {
    let resolve!: (v: unknown) => void;
    const promise = new Promise<unknown>((r) => (resolve = r));
    return { promise, resolve };
  }

  it("delivers the result to a view that is still shown", async () => {
    const answer = deferred();
    const deliver = vi.fn();
    startPromotionsLoad({ fetchJson: () => answer.promise, promotionsUrl: url }, deliver);
    answer.resolve(feed);
    await vi.waitFor(() => expect(deliver).toHaveBeenCalledTimes(1));
  });

  it("drops a result that arrives after the view is gone; the next view gets its own", async () => {
    const first = deferred();
    const second = deferred();
    const answers = [first, second];
    const fetchJson = () => answers.shift()!.promise;
    const firstView = vi.fn();
    const secondView = vi.fn();

    const leave = startPromotionsLoad({ fetchJson, promotionsUrl: url }, firstView);
    leave();
    startPromotionsLoad({ fetchJson, promotionsUrl: url }, secondView);
    second.resolve({ notices: [{ id: "n9", text: "second", active: true }] });
    first.resolve(feed);

    await vi.waitFor(() => expect(secondView).toHaveBeenCalledTimes(1));
    await new Promise((r) => setTimeout(r, 0));
    expect(firstView).not.toHaveBeenCalled();
    expect(secondView.mock.calls[0][0].notices[0].text).toBe("second");
  });
});
