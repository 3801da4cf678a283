/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from "vite";
import { fileURLToPath } from "node:url";
import { mkdirSync, renameSync, writeFileSync } from "node:fs";
import { encodePng, filmGrainTile } from "./build-tools/film-grain.mjs";

const generatedDir = fileURLToPath(new URL("./.generated/", import.meta.url));

/**
 * Draws the film-grain tile the dark theme's style sheet repeats. Written
 * beside the sources (the sheet names it by path) and swapped in whole, so
 * builds running side by side never read half a file.
 */
function filmGrain(): Plugin {
  return {
    name: "ilvo-film-grain",
    buildStart() {
      mkdirSync(generatedDir, { recursive: true });
      const partial = `${generatedDir}film-grain.${process.pid}.png`;
      writeFileSync(partial, encodePng(filmGrainTile()));
      renameSync(partial, `${generatedDir}film-grain.png`);
    },
  };
}

// The built page is packed into the executable, so the output is kept to one
// page, one script bundle and one style sheet, with the static documents copied
// from documents/ as they are.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  publicDir: "documents",
  base: "./",
  plugins: [filmGrain()],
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
