// The promotions feed: notices, banners and ads that the station publishes on
// the maker's web site, fetched each time the Now Playing view is created.

export interface Notice {
  id: string;
  text: string;
  type: string;
}

export interface Banner {
  id: string;
  imageUrl: string;
  title: string;
  subtitle: string;
  linkUrl: string;
}

export interface Ad {
  id: string;
  imageUrl: string;
  title: string;
  description: string;
  linkUrl: string;
  buttonLabel: string;
}

/**
 * The document as the station publishes it. Every key is optional to the
 * reader, and nothing in it is trusted: `activePromotions` checks each entry.
 */
export interface PromotionsFeed {
  version?: number;
  notices?: (Partial<Notice> & { active?: boolean })[];
  banners?: (Partial<Banner> & { active?: boolean })[];
  ads?: (Partial<Ad> & { active?: boolean })[];
}

export interface ActivePromotions {
  notices: Notice[];
  banners: Banner[];
  ads: Ad[];
}

export const emptyPromotions: ActivePromotions = { notices: [], banners: [], ads: [] };

// Where the document is fetched from when the page runs outside the host
// (a server in front of the page must pass this path to the maker's web site).
export const promotionsPagePath = "/api-ilvo/promotion/ads.json";

export interface PromotionsSource {
  // The bridge's JSON fetch, when the page runs inside the host.
  fetchJson?: (url: string) => Promise<unknown>;
  // The page's own HTTP request, used only without the bridge.
  pageFetch?: (input: string, init?: RequestInit) => Promise<Response>;
  promotionsUrl: string;
}

// ---- derived lists ----------------------------------------------------------

type Entry = Record<string, unknown>;

function text(entry: Entry, key: string): string {
  const value = entry[key];
  return typeof value === "string" ? value : "";
}

// The entries of one list whose `active` is exactly true, in document order.
// A missing list, or one of another shape, gives an empty list.
function activeEntries(feed: Entry, key: string): Entry[] {
  const list = feed[key];
  if (!Array.isArray(list)) return [];
  return list.filter(
    (e): e is Entry => typeof e === "object" && e !== null && !Array.isArray(e) && (e as Entry).active === true,
  );
}

// Links from the feed go to the system's browser, so only web addresses are
// kept; anything else (file:, javascript:, custom schemes) counts as no link.
// The parsed form is handed on, not the feed's text: the host opens only an
// address that starts exactly "http://" or "https://", and the parser also
// takes surrounding spaces and a scheme in capitals.
export function webAddress(value: string): string {
  try {
    const url = new URL(value);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : "";
  } catch {
    return "";
  }
}

/** The active entries of a fetched `PromotionsFeed`, whatever shape it arrived in. */
export function activePromotions(feed: PromotionsFeed | unknown): ActivePromotions {
  if (typeof feed !== "object" || feed === null || Array.isArray(feed)) return emptyPromotions;
  const doc = feed as Entry;
  return {
    // A notice without words would only leave an empty slot between two separators.
    notices: activeEntries(doc, "notices")
      .map((e) => ({ id: text(e, "id"), text: text(e, "text"), type: text(e, "type") }))
      .filter((n) => n.text.trim() !== ""),
    banners: activeEntries(doc, "banners").map((e) => ({
      id: text(e, "id"),
      imageUrl: text(e, "imageUrl"),
      title: text(e, "title"),
      subtitle: text(e, "subtitle"),
      linkUrl: webAddress(text(e, "linkUrl")),
    })),
    ads: activeEntries(doc, "ads").map((e) => ({
      id: text(e, "id"),
      imageUrl: text(e, "imageUrl"),
      title: text(e, "title"),
      description: text(e, "description"),
      linkUrl: webAddress(text(e, "linkUrl")),
      buttonLabel: text(e, "buttonLabel"),
    })),
  };
}

// ---- loading ----------------------------------------------------------------

async function fetchFeed(source: PromotionsSource): Promise<unknown> {
  // Inside the host the bridge's answer is final: a failed fetch there does
  // not fall back to the page's own request.
  if (source.fetchJson) return source.fetchJson(source.promotionsUrl);
  if (!source.pageFetch) return null;
  const response = await source.pageFetch(promotionsPagePath, { cache: "no-store" });
  if (!response.ok) return null;
  return response.json();
}

// Fetches the feed once and gives its active lists, or null when nothing
// usable arrived. Never throws and never logs: a missing feed simply shows no
// promotions.
export async function loadPromotions(source: PromotionsSource): Promise<ActivePromotions | null> {
  try {
    const feed = await fetchFeed(source);
    if (feed === null || feed === undefined) return null;
    return activePromotions(feed);
  } catch {
    return null;
  }
}

// Starts a load for a view and hands the result to `deliver` unless the view
// has gone meanwhile; the returned function marks the view as gone.
export function startPromotionsLoad(
  source: PromotionsSource,
  deliver: (promotions: ActivePromotions) => void,
): () => void {
  let live = true;
  void loadPromotions(source).then((result) => {
    if (live && result) deliver(result);
  });
  return () => {
    live = false;
  };
}
