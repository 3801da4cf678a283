import { build } from "vite";
import { mkdtemp, mkdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer, { type Browser } from "puppeteer-core";
import type { TestProject } from "vitest/node";
import { startStaticServer } from "./static-server";

declare module "vitest" {
  export interface ProvidedContext {
    baseUrl: string;
    wsEndpoint: string;
    screenshotDir: string;
  }
}

const uiDir = fileURLToPath(new URL("..", import.meta.url));

export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--autoplay-policy=no-user-gesture-required",
  "--hide-scrollbars",
];

export default async function setup(project: TestProject) {
  const work = await mkdtemp(join(tmpdir(), "ilvo-browser-"));
  const outDir = join(work, "dist");
  // The same bundle the host packs, built apart from ui/dist so a running
  // build of the executable is never disturbed.
  await build({
    configFile: join(uiDir, "vite.config.ts"),
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
  });
  const { url, server } = await startStaticServer(outDir);

  const screenshotDir = resolve(process.env.ILVO_SCREENSHOT_DIR ?? join(uiDir, "browser-tests", "screenshots"));
  await mkdir(screenshotDir, { recursive: true });
  console.log(`[browser-tests] screenshots: ${screenshotDir}`);

  const browser: Browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    userDataDir: join(work, "profile"),
    args: CHROMIUM_FLAGS,
  });

  project.provide("baseUrl", url);
  project.provide("wsEndpoint", browser.wsEndpoint());
  project.provide("screenshotDir", screenshotDir);

  return async () => {
    await browser.close().catch(() => undefined);
    await new Promise((r) => server.close(r));
    await rm(work, { recursive: true, force: true });
  };
}
