// A remark step that turns every raw HTML node into text, so a document can
// never create an element from its own markup: a script tag reads as its
// characters. Where flow content is expected the text gets a paragraph.
import type { Nodes, Parent, Root } from 'mdast';

const FLOW_PARENTS = new Set(['root', 'blockquote', 'listItem', 'footnoteDefinition']);

function rewrite(parent: Parent): void {
  parent.children = parent.children.map((child) => {
    if (child.type === 'html') {
      const text = { type: 'text' as const, value: child.value };
      return FLOW_PARENTS.has(parent.type) ? { type: 'paragraph' as const, children: [text] } : text;
    }
    if ('children' in child) rewrite(child as Parent);
    return child;
  }) as Parent['children'];
}

export function remarkHtmlAsText() {
  return (tree: Root) => rewrite(tree as Nodes as Parent);
}
