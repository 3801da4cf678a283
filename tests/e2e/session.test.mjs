// The X session manager's save request: a desktop that restores the last
// session must not start the player again at log-in (the "Start with System"
// setting does that, with "--hidden"), so the player answers "restart never".
// A tiny session manager (xsmp/xsmp-probe.cpp) asks and prints the answer.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { before, describe, it } from "node:test";

import { executable, sleep, useSession, waitFor } from "./harness.mjs";

const probePath = process.env.ILVO_XSMP_PROBE;

// The process's own CPU time (user and system), in seconds.
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
}
// The restart style hint's value for "never" (the default, 0, restarts a client
// that was running when the session ended).
const RESTART_NEVER = "3";

describe(
  "an X session manager asks the player to save",
  { skip: probePath ? false : "ILVO_XSMP_PROBE is not set (the probe needs libSM and libICE to build)" },
  () => {
    const session = useSession({ audio: false });
    let probe;
    let player;
    let answer; // property name -> value, as the probe printed them

    before(async () => {
      probe = session.spawnChild("xsmp-probe", probePath, ["120"]);
      const address = await waitFor(
        () => /^(local\/\S+)$/m.exec(probe.output)?.[1],
        `the probe's address (${probe.output})`,
      );
      player = await session.launch(["--hidden"], { debug: false, env: { SESSION_MANAGER: address } });
      await waitFor(
        () => {
          if (!player.running) throw new Error(`the player ended: ${JSON.stringify(player.exitInfo)}\n${player.output}`);
          return /^SaveYourselfDone /m.test(probe.output);
        },
        "the player to finish saving",
        30000,
      );
      answer = Object.fromEntries(
        probe.output
          .split("\n")
          .map((line) => /^(\w+) (.*)$/.exec(line))
          .filter(Boolean)
          .map(([, name, value]) => [name, value]),
      );
    });

    it("tells the session manager never to restart it", () => {
      const report = `probe:\n${probe.output}\nplayer:\n${player.output}`;
      // The answer is the player's: its program and a restart command came with it.
      assert.equal(answer.Program, executable(), report);
      assert.ok(answer.RestartCommand, report);
      assert.equal(answer.RestartStyleHint, RESTART_NEVER, report);
      assert.equal(answer.SaveYourselfDone, "1", report);
    });

    it("keeps running after the save", async () => {
      await sleep(1000);
      assert.ok(player.running, `the player ended: ${JSON.stringify(player.exitInfo)}\n${player.output}`);
      assert.ok(probe.running, `the probe saw the player leave:\n${probe.output}`);
    });

    // A session manager that crashes or is restarted drops its connection.
    // libICE's own handler for that exits the process on the spot, which took
    // the web engine down with a crash and lost the latest settings.
    // The broken connection must not keep the player busy either: Qt goes on
    // watching its socket, which would read as closed on every turn of the
    // event loop, a whole core for good (about 3 s of CPU in these 3 s). The
    // player sits hidden in the tray here, where it has next to nothing to do.
    it("outlives a session manager that goes away without busying a core, and still quits cleanly", async () => {
      // A clean end, so it removes its socket; the player sees the same closed connection.
      process.kill(-probe.process.pid, "SIGTERM");
      await probe.waitForExit(5000);
      // The player reads the closed connection at once; give a busy machine a moment.
      await sleep(1000);
      const before = cpuSeconds(player.process.pid);
      await sleep(3000);
      const busy = cpuSeconds(player.process.pid) - before;
      assert.ok(player.running, `the player ended: ${JSON.stringify(player.exitInfo)}\n${player.output}`);
      assert.ok(busy < 1.5, `the player used ${busy.toFixed(2)} s of CPU in 3 s after the loss`);
      process.kill(player.process.pid, "SIGTERM");
      const exit = await player.waitForExit(20000);
      assert.deepEqual(exit, { code: 0, signal: null }, player.output);
    });
  },
);

describe(
  "a launch that stops at its error box",
  { skip: probePath ? false : "ILVO_XSMP_PROBE is not set (the probe needs libSM and libICE to build)" },
  () => {
    const session = useSession({ audio: false });

    it("still tells the session manager never to restart it", async () => {
      // A frozen first instance: the later launch waits 5 s for an answer,
      // then shows its error box, whose event loop answers the save request.
      const first = await session.launch(["--hidden"]);
      await session.page(await session.connect(first), "/index.html");
      process.kill(first.process.pid, "SIGSTOP");
      try {
        const probe = session.spawnChild("xsmp-probe", probePath, ["120"]);
        const address = await waitFor(() => /^(local\/\S+)$/m.exec(probe.output)?.[1], `the probe's address (${probe.output})`);
        const later = await session.launch([], { debug: false, env: { SESSION_MANAGER: address } });
        await waitFor(() => /^SaveYourselfDone /m.test(probe.output), "the later launch to answer the save request", 30000);
        const report = `probe:\n${probe.output}\nlater launch:\n${later.output}`;
        assert.match(probe.output, new RegExp(`^RestartStyleHint ${RESTART_NEVER}$`, "m"), report);
        assert.ok(later.running, report);
      } finally {
        process.kill(first.process.pid, "SIGCONT");
      }
    });
  },
);
