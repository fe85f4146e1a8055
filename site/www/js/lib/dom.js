// The one DOM helper every page builds its elements with:
//   el('button', { class: 'button', type: 'button', onclick: go }, 'text', child)
// `class` sets className, `dataset` fills data-*, `on…` adds a listener, true
// gives an empty attribute, and false, null and undefined leave it out; the
// same three are skipped among the children.
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props || {})) {
    if (k === 'class') node.className = v;
    else if (k === 'dataset') Object.assign(node.dataset, v);
    else if (k.startsWith('on') && typeof v === 'function') node.addEventListener(k.slice(2), v);
    else if (v !== false && v !== null && v !== undefined) node.setAttribute(k, v === true ? '' : v);
  }
  for (const c of children) if (c !== null && c !== undefined && c !== false) node.append(c);
  return node;
}

// The HTML parser puts <svg> in the SVG namespace; asking it once saves
// spelling the namespace out.
let svgNamespace = null;
export function svg(tag, attrs = {}, text = null) {
  if (!svgNamespace) {
    const t = document.createElement('template');
    t.innerHTML = '<svg></svg>';
    svgNamespace = t.content.firstChild.namespaceURI;
  }
  const node = document.createElementNS(svgNamespace, tag);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
  if (text !== null) node.textContent = text;
  return node;
}
