// Quoting what the page was handed, so that what it says of it reads as
// meant whatever the text holds.
//
// Relies on: nothing but the language.

// How a text that the page was handed (a part of a link, a file's name)
// is quoted in what the page says of it: in quotes, cut after `most`
// characters with … (its end kept, `fromEnd`), and any character that
// would not show or would turn the text around it (controls, format
// characters such as the marks of direction, separators of lines and
// spaces other than the space, lone surrogates, private and unassigned
// ones) given by its code, outside the quotes: "a" U+202E "b". So is a "
// (which would end the quote), and a mark that would sit on the opening
// quote.
const SHOWN = 20;
const HIDDEN = /[\p{Cc}\p{Cf}\p{Cs}\p{Co}\p{Cn}\p{Zl}\p{Zp}"]|[^\P{Zs} ]/u;
const code = (c) => `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}`;
export function quoted(part, fromEnd = false, most = SHOWN) {
    let chars = [...part];
    if (chars.length > most) chars = fromEnd ? ["…", ...chars.slice(-most)] : [...chars.slice(0, most), "…"];
    const pieces = [];
    let run = "";
    for (const c of chars) {
        if (!HIDDEN.test(c) && !(run === "" && /\p{M}/u.test(c))) {
            run += c;
            continue;
        }
        if (run !== "") pieces.push(`"${run}"`);
        pieces.push(code(c));
        run = "";
    }
    if (run !== "" || pieces.length === 0) pieces.push(`"${run}"`);
    return pieces.join(" ");
}
