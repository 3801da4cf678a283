/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import { fileURLToPath } from "node:url";

// The built page is packed into the executable, so the output is kept to one
// page, one script bundle and one style sheet, with the static documents copied
// from documents/ as they are.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  publicDir: "documents",
  base: "./",
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  resolve: {
    alias: {
      "@station": fileURLToPath(new URL(`../station/${process.env.ILVO_STATION ?? "demo"}.json`, import.meta.url)),
    },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: false,
    target: "chrome102",
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
  test: {
    include: ["player/**/*.test.ts", "views/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
