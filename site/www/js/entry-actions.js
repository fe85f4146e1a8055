// Actions on a word that other parts of the site put into the dictionary's
// cards and entries (the word book's 加入生词本, for one): each card and the
// entry have one `.entry-actions` element, filled here by whatever was added.
//   addEntryAction((word, where) => element or null)   where: 'card' | 'entry'

const makers = [];

export function addEntryAction(make) {
  makers.push(make);
}

export function fillEntryActions(container, word, where) {
  for (const make of makers) {
    const node = make(word, where);
    if (node) container.append(node);
  }
  return container;
}
