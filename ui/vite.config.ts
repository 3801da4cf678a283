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

// The faces the Now Playing view draws with on its first frame. Fetched from
// the page's head, they are in by the first layout: the text is drawn in its
// own face from the start, with no fallback face looked up and swapped out
// (about 10 ms less to the first frame of a cold start, measured).
const firstFrameFaces = /^assets\/(dm-sans-latin-(300|400|500|600)-normal|cormorant-garamond-latin-600-normal)-[\w-]+\.woff2$/;

function fontPreload(): Plugin {
  return {
    name: "ilvo-font-preload",
    transformIndexHtml: {
      order: "post",
      handler(_html, ctx) {
        return Object.keys(ctx.bundle ?? {})
          .filter((file) => firstFrameFaces.test(file))
          .sort()
          .map((file) => ({
            tag: "link",
            // The style sheet asks for fonts in CORS mode; the preload must match to be used.
            // The mini player's page is the same document in a 340 px window and draws
            // with other faces; the main window is never narrower than 800 px.
            attrs: { rel: "preload", as: "font", type: "font/woff2", href: `./${file}`, crossorigin: "", media: "(min-width: 600px)" },
            injectTo: "head" as const,
          }));
      },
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
  plugins: [filmGrain(), fontPreload()],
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
