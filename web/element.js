// An element made in one call, for the modules that draw: its tag, its
// attributes, and its children (nodes or text).
//
//   element("button", { type: "button" }, "Step")
//
// Relies on: the DOM.
export const element = (tag, attributes = {}, ...children) => {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    node.append(...children);
    return node;
};
