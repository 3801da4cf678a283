// @ts-check
import tseslint from "typescript-eslint";

// Host command and shell operation names: only the bridge in ui/player may
// spell them; views go through electronAPI and the stores.
const HOST_COMMANDS = [
  "get_platform",
  "store_get",
  "store_set",
  "store_remove",
  "fetch_json",
  "relay_radio_state",
  "relay_freq_data",
  "relay_radio_command",
  "request_radio_state",
  "create_mini_player",
  "close_mini_player",
];
const commandPattern = `/^(${HOST_COMMANDS.join("|")}|shell:[a-z_]+)$/`;
const noHostNames = "Views reach the host only through the player core (electronAPI and the stores).";

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**", "browser-tests/screenshots/**"] },
  ...tseslint.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2022, sourceType: "module" },
    rules: {
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    // The player core is built and tested without any view.
    files: ["player/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        { patterns: [{ group: ["**/views", "**/views/**"], message: "ui/player must not depend on ui/views." }] },
      ],
    },
  },
  {
    files: ["views/**/*.{ts,tsx}", "main.tsx"],
    rules: {
      "no-restricted-syntax": [
        "error",
        { selector: `Literal[value=${commandPattern}]`, message: noHostNames },
        { selector: `TemplateElement[value.raw=${commandPattern}]`, message: noHostNames },
        { selector: "Identifier[name='__ilvoHost']", message: noHostNames },
        { selector: "Literal[value='__ilvoHost']", message: noHostNames },
      ],
    },
  },
  {
    // Node-side test tooling and the page-side fake host.
    files: ["browser-tests/**/*.ts", "vite.config.ts"],
    rules: { "@typescript-eslint/no-explicit-any": "off" },
  },
);
