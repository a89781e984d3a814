// What leaves the page only when the person asks: text copied to the
// clipboard, and a file downloaded.
//
// Relies on: the platform's Clipboard API where the page may use it (a
// secure page), and a link's download attribute.

// Copies `text`; gives whether it could.
export async function copy(text) {
    try {
        await navigator.clipboard.writeText(text);
        return true;
    } catch {
        return false;
    }
}

// Downloads `data` (text or bytes) as a file named `name`.
export function download(name, data) {
    const url = URL.createObjectURL(new Blob([data], { type: "application/octet-stream" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    a.hidden = true;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
