// Saving a run's dialogue: the console's text as a file, and the
// program's standard output byte for byte, each saved only with what it
// lacks said. The transcript keeps only its last lines: what it no longer
// holds is said in the file's first line and in the status line. The
// page keeps only the last megabyte of standard output: an output longer
// than that is not saved as if it were whole.
//
// Relies on: exchange.js to download, status.js for the status line and
// its sizes; a console (console.js) and a run (run.js).
import { download } from "./exchange.js";
import { size } from "./status.js";

const stamp = () => new Date().toISOString().slice(0, 19).replace(/:/g, "-");

// Saves the console's text, all of what it holds, as `run`'s.
export function saveTranscript(terminal, run, status) {
    const { lines, partial } = terminal.dropped;
    const count = `${lines.toLocaleString("en-US")} ${lines === 1 ? "line" : "lines"}`;
    const next = partial ? " and the start of the next" : "";
    const verb = lines === 1 && !partial ? "is" : "are";
    const [mark, saved] =
        lines !== 0
            ? [
                  `[${count.replace(" ", " earlier ")}${next} ${verb} no longer held]`,
                  `its first ${count}${next} ${verb}`,
              ]
            : partial
              ? ["[the start of this line is no longer held]", "the start of its first line is"]
              : [null, null];
    download(`${run.name}-${stamp()}.txt`, `${mark === null ? "" : `${mark}\n`}${terminal.text(true)}\n`);
    status.say(saved === null ? "Transcript saved." : `Transcript saved; ${saved} no longer held.`);
}

// Saves what `run` wrote to standard output, when the page holds all of it.
export function saveOutput(run, status) {
    const out = run.stdout;
    if (out.kept < out.total) {
        status.say(
            `${run.name} wrote ${size(out.total)}; the page keeps only the last ${size(out.kept)}, ` +
                "so the whole output cannot be saved.",
        );
        return;
    }
    download(`${run.name}-${stamp()}.out`, out.tail());
    status.say("Output saved.");
}
