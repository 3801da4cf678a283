// @vitest-environment happy-dom
import { h, render } from "preact";
import { act } from "preact/test-utils";
import { describe, expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import { useStore } from "./useStore";

describe("useStore", () => {
  it("re-renders when the selected value changes and only then, and stops after unmount", () => {
    const store = createStore<{ a: number; b: number }>()(() => ({ a: 1, b: 1 }));
    let renders = 0;
    function View() {
      renders++;
      return h("span", null, String(useStore(store, (s) => s.a)));
    }
    const root = document.createElement("div");
    act(() => render(h(View, null), root));
    expect([root.textContent, renders]).toEqual(["1", 1]);
    act(() => store.setState({ b: 2 }));
    expect(renders).toBe(1);
    act(() => store.setState({ a: 5 }));
    expect([root.textContent, renders]).toEqual(["5", 2]);
    act(() => render(null, root));
    act(() => store.setState({ a: 6 }));
    expect(renders).toBe(2);
  });
});
