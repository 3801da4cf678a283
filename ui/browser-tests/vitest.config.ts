import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

// Browser tests drive the built bundle in headless Chromium. One browser is
// started for the whole run (global-setup.ts); each test opens its own
// incognito context, so storage never leaks between files. Files run one at a
// time: the machines that run this have two cores, and Chromium is heavy.
export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    include: ["browser-tests/**/*.test.ts"],
    environment: "node",
    globalSetup: ["browser-tests/global-setup.ts"],
    fileParallelism: false,
    // One worker for every file: puppeteer and the harness load once, and the
    // connection to the shared browser is reused.
    isolate: false,
    poolOptions: { forks: { singleFork: true } },
    testTimeout: 90_000,
    hookTimeout: 60_000,
  },
});
