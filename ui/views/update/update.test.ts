import { describe, expect, it, vi } from "vitest";
import { changelogFeatures, checkForUpdate, hasUpdate, osName } from "./update";

const endpoint = "https://maker.example/api/update.php";
const answer = {
  status: "ok",
  data: {
    update_available: true,
    current_version: "1.0.0",
    latest_version: "1.1.0",
    changelog: { features: ["Faster start", "New visualizer"] },
    download_url: "https://maker.example/download/ilvo-fm-1.1.0.exe",
  },
};

const respond = (body: string, status = 200) => vi.fn(async () => new Response(body, { status }));

describe("checkForUpdate", () => {
  it("asks with current_version then device and yields the data member", async () => {
    const pageFetch = respond(JSON.stringify(answer));
    const info = await checkForUpdate(endpoint, "1.0.0", "win32", pageFetch);
    expect(pageFetch).toHaveBeenCalledWith(`${endpoint}?current_version=1.0.0&device=win32`);
    expect(hasUpdate(info)).toBe(true);
    expect(changelogFeatures(info!)).toEqual(["Faster start", "New visualizer"]);
  });

  it("uses an error status whose body is a valid document", async () => {
    const info = await checkForUpdate(endpoint, "1.0.0", "linux", respond(JSON.stringify(answer), 500));
    expect(hasUpdate(info)).toBe(true);
  });

  it.each([
    ["a body that is not JSON", respond("<html>oops</html>")],
    ["no connection", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch")))],
  ])("logs \"Update check failed\" and yields nothing for %s", async (_name, pageFetch) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await checkForUpdate(endpoint, "1.0.0", "linux", pageFetch)).toBeNull();
    expect(log.mock.calls[0][0]).toBe("Update check failed");
    log.mockRestore();
  });

  it.each([
    ["no data", { status: "ok" }],
    ["update_available false", { data: { ...answer.data, update_available: false } }],
    ["update_available as text", { data: { ...answer.data, update_available: "true" } }],
  ])("shows no update for %s", async (_name, body) => {
    expect(hasUpdate(await checkForUpdate(endpoint, "1.0.0", "linux", respond(JSON.stringify(body))))).toBe(false);
  });
});

describe("update helpers", () => {
  it.each([
    ["win32", "Windows"],
    ["darwin", "macOS"],
    ["linux", "Linux"],
    ["freebsd", "Linux"],
  ])("names %s as %s", (platform, name) => {
    expect(osName(platform)).toBe(name);
  });

  it("gives an empty changelog when the object or its features are missing", () => {
    expect(changelogFeatures({ update_available: true })).toEqual([]);
    expect(changelogFeatures({ changelog: { fixes: ["x"] } })).toEqual([]);
  });

  it("leaves out changelog entries that are not text", () => {
    const info = { changelog: { features: ["Faster start", null, { a: 1 }, 2, ["x"], ""] } };
    expect(changelogFeatures(info)).toEqual(["Faster start", "2"]);
  });
});
