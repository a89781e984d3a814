// The code that puts the page's dialogue into another page: an <iframe>
// of embed.html, the page for a frame (one program's console and its run
// alone), at the fragment of the dialogue shown, for a course page's
// HTML. Copy embed code copies it.
//
//   embedCode("https://host/dialogues/#findkey:3/7/45/9/", "findkey", false)
//   // <iframe src="https://host/dialogues/embed.html#findkey:3/7/45/9/" …></iframe>
//
// Relies on: nothing.

// The frame's size: as wide as the page's column allows, and tall enough
// for the console, its status and its buttons; with the view of the
// program open, for the view under them too.
const WIDTH = 600;
const HEIGHT = { dialogue: 420, view: 760 };

const attribute = (text) => text.replaceAll("&", "&amp;").replaceAll('"', "&quot;").replaceAll("<", "&lt;");

// The <iframe> for the page at `address` (its own address, with the
// dialogue's fragment) showing the program `name`, with the view of the
// program when `viewing`. It may use the clipboard, for Copy link.
export function embedCode(address, name, viewing) {
    const page = new URL(address);
    const src = new URL(`embed.html${page.hash}`, page);
    const title = `${name}, a console program that runs in the page${viewing ? ", with its source beside it" : ""}`;
    return (
        `<iframe src="${attribute(src.href)}" title="${attribute(title)}" ` +
        `width="${WIDTH}" height="${viewing ? HEIGHT.view : HEIGHT.dialogue}" ` +
        `style="max-width: 100%; border: 1px solid #a8b0b8; border-radius: 4px" ` +
        `allow="clipboard-write" loading="lazy"></iframe>`
    );
}
