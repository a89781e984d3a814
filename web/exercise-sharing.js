// An exercise made in the view (exercise-maker.js), shared as a teacher
// asks: its link copied, its embed code copied, or its package for a
// course site (SCORM 1.2 or 2004) downloaded; what became of it said.
//
//   await shareExercise("scorm-1.2", "findkey", entries, exercise, (words) => status.say(words));
//
// Relies on: link.js for the exercise's link; exchange.js to copy and to
// download, embedding.js for the embed code and scorm.js for the package,
// each loaded as it is asked for.

/**
 * @param {string} how "link", "embed", "scorm-1.2" or "scorm-2004"
 * @param {string} name the program
 * @param {import("./entries.js").Entry[]} entries the dialogue's input
 * @param {import("./link.js").Exercise} exercise
 * @param {(words: string) => void} say
 */
export async function shareExercise(how, name, entries, exercise, say) {
    try {
        const { link } = await import("./link.js");
        const fragment = await link(name, entries, null, exercise);
        const address = new URL(fragment, location.href).href;
        const { copy, download } = await import("./exchange.js");
        if (how === "link") {
            say((await copy(address)) ? "Exercise link copied." : `Copy this link: ${address}`);
        } else if (how === "embed") {
            const { embedCode } = await import("./embedding.js");
            const code = embedCode(address, name, true);
            say((await copy(code)) ? "Exercise embed code copied." : `Copy this embed code: ${code}`);
        } else {
            const version = how === "scorm-2004" ? "2004" : "1.2";
            const { coursePackage } = await import("./scorm.js");
            download(`${name}-exercise-scorm-${version}.zip`, await coursePackage(fragment, version));
            say(`The package for a course site (SCORM ${version}) is downloaded.`);
        }
    } catch (error) {
        say(`The exercise could not be shared: ${error.message}.`);
    }
}
