import { expect, test, vi } from "vitest";
import { openApp } from "./harness";
import { builtInSocial as builtIn, openTab } from "./screens";

// A valid remote configuration whose social links all point elsewhere.
const remote = {
  version: "remote-1",
  stream: {},
  api: {},
  embeds: {},
  social: Object.fromEntries(["website", "facebook", "instagram", "googlePlay", "hosting"].map((k) => [k, `https://remote.example/${k}`])),
  contact: {},
  app: {},
};

test("each Social button opens its built-in address, even after a remote configuration with other links", async () => {
  const app = await openApp({ fetchJson: { "/desktop/config.json": remote } });
  await vi.waitFor(() => expect(app.logs.some((l) => l.includes("[RemoteConfig] Loaded from remote"))).toBe(true), { timeout: 20_000 });
  await openTab(app, "settings");
  for (const id of Object.keys(builtIn)) await app.click(`settings-social-${id}`);
  await app.until(() => (window as any).__hostCalls.filter((c: any) => c.cmd === "shell:open").length >= 5);
  expect((await app.calls("shell:open")).map((c) => c.args?.url)).toEqual(Object.values(builtIn));
});
