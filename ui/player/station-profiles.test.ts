import { readdirSync, readFileSync } from "node:fs";
import { afterEach, describe, expect, it, vi } from "vitest";

// Every station profile the UI can be built with, read as the build reads it.
// The demo profile is the one the suite builds with; the others (the real
// station's among them) ship to listeners without any other test reading them.
const stationDir = new URL("../../station/", import.meta.url);
const profiles = readdirSync(stationDir)
  .filter((name) => name.endsWith(".json"))
  .sort()
  .map((name) => ({ name, profile: JSON.parse(readFileSync(new URL(name, stationDir), "utf8")) }));
const demo = profiles.find((p) => p.name === "demo.json")!.profile;
const production = "ilvo-fm.json";

/** Every key path of a document, values left out. */
function keyPaths(doc: unknown, prefix = ""): string[] {
  if (typeof doc !== "object" || doc === null || Array.isArray(doc)) return [];
  return Object.entries(doc).flatMap(([k, v]) => [`${prefix}${k}`, ...keyPaths(v, `${prefix}${k}.`)]);
}

/** Every text in the profile that is a web address. */
function addresses(doc: unknown): string[] {
  if (typeof doc === "string") return /^https?:/i.test(doc) ? [doc] : [];
  if (typeof doc !== "object" || doc === null) return [];
  return Object.values(doc).flatMap(addresses);
}

/** The UI's station module, built from the given profile instead of the build's one. */
async function stationModuleFor(profile: unknown): Promise<typeof import("./station")> {
  vi.resetModules();
  vi.doMock("@station", () => ({ default: profile }));
  return import("./station");
}

afterEach(() => {
  vi.doUnmock("@station");
  vi.resetModules();
});

it("the real station's profile is among those read", () => {
  expect(profiles.map((p) => p.name)).toContain(production);
});

describe.each(profiles)("station profile $name", ({ name, profile }) => {
  it("has the demo profile's keys, no more and no fewer", () => {
    expect(keyPaths(profile).sort()).toEqual(keyPaths(demo).sort());
  });

  it("names each host as a bare origin", () => {
    for (const [key, host] of Object.entries<string>(profile.hosts)) {
      expect(new URL(host).origin, `hosts.${key}`).toBe(host);
    }
  });

  it.runIf(name === production)("uses only https addresses", () => {
    const plain = addresses(profile).filter((a) => new URL(a).protocol !== "https:");
    expect(plain).toEqual([]);
  });

  it("gives the UI well-formed addresses on the profile's hosts", async () => {
    const station = await stationModuleFor(profile);
    const config = station.defaultStationConfig;
    const { radioServer, streamProxy, website } = profile.hosts;
    const derived: [string, string, string][] = [
      ["stream.primary", config.stream.primary, streamProxy],
      ["stream.fallback", config.stream.fallback, streamProxy],
      ["api.nowPlaying", config.api.nowPlaying, radioServer],
      ["api.history", config.api.history, radioServer],
      ["embeds.schedule", config.embeds.schedule, radioServer],
      ["embeds.history", config.embeds.history, radioServer],
      ["social.website", config.social.website, website],
      ["remoteConfigUrl", station.remoteConfigUrl, website],
      ["promotionsUrl", station.promotionsUrl, website],
    ];
    for (const [what, address, host] of derived) {
      const url = new URL(address);
      expect(url.origin, what).toBe(host);
      // Written as a browser would write it back, with no empty path segment.
      expect(url.href, what).toBe(address);
      expect(url.pathname, what).not.toContain("//");
    }
  });
});
