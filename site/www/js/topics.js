// The topics the dictionary opens on: everyday words a learner meets first,
// each list ordered by how common the word is, with its picture where one
// shows it.
//
// A topic is a short hand-checked word list, and, where the picture data has
// a matching kind of picture (animals, food, vehicles), every word whose own
// picture is of that kind: the list then grows with the data and never
// names a word the data lacks.

const words = (text) => text.trim().split(/\s+/);

export const TOPICS = Object.freeze([
  {
    id: 'animals', zh: '动物', icon: '🐼',
    words: words('dog cat bird fish horse cow pig sheep chicken duck rabbit mouse tiger lion monkey bear elephant panda snake frog'),
    pictures: (p) => p.group === 'animals' && p.keywordsEn.includes('animal'),
  },
  {
    id: 'food', zh: '食物', icon: '🍎',
    words: words('food apple banana orange rice bread egg milk water tea coffee meat fish noodle cake juice candy '
      + 'sugar salt vegetable fruit potato tomato cheese chocolate soup sandwich pizza'),
    pictures: (p) => p.group === 'food' && p.keywordsZh.some((k) => /食物|水果|蔬菜|饮料|甜点|食品/.test(k)),
  },
  {
    id: 'transport', zh: '交通', icon: '🚌',
    words: words('car bus train bike bicycle plane airplane ship boat taxi truck subway road street station airport '
      + 'ticket traffic motorcycle'),
    pictures: (p) => p.group === 'travel' && p.keywordsEn.includes('vehicle'),
  },
  {
    id: 'family', zh: '家庭', icon: '👪',
    words: words('family mother father mom dad parent brother sister son daughter baby child boy girl man woman '
      + 'grandmother grandfather grandma grandpa uncle aunt cousin wife husband friend home house'),
  },
  {
    id: 'school', zh: '学校', icon: '🏫',
    words: words('school teacher student class lesson book pen pencil paper desk chair classroom homework test exam '
      + 'English math music art library bag ruler computer blackboard question answer'),
  },
  {
    id: 'body', zh: '身体', icon: '✋',
    words: words('body head face eye ear nose mouth tooth tongue hair hand arm leg foot finger neck back heart bone '
      + 'brain knee shoulder skin'),
  },
  {
    id: 'colours', zh: '颜色', icon: '🎨',
    words: words('color red orange yellow green blue purple pink brown black white gray gold silver'),
  },
  {
    id: 'numbers', zh: '数字', icon: '🔢',
    words: words('one two three four five six seven eight nine ten zero eleven twelve twenty hundred thousand '
      + 'first second third number'),
  },
  {
    id: 'weather', zh: '天气', icon: '⛅',
    words: words('weather sun sunny rain rainy snow wind windy cloud cloudy storm fog hot cold warm cool rainbow '
      + 'umbrella ice thunder lightning'),
  },
  {
    id: 'clothes', zh: '衣服', icon: '👕',
    words: words('clothes shirt dress skirt coat jacket hat cap shoe sock glove scarf jeans pants sweater boot '
      + 'tie uniform bag glasses'),
  },
  {
    id: 'places', zh: '地方', icon: '🏙️',
    words: words('city park shop store hospital bank hotel restaurant church office farm beach mountain river '
      + 'sea lake street bridge zoo museum'),
  },
  {
    id: 'time', zh: '时间', icon: '🕐',
    words: words('time day night morning afternoon evening week month year today tomorrow yesterday hour minute '
      + 'clock watch Monday Sunday spring summer autumn winter'),
  },
  {
    id: 'feelings', zh: '心情', icon: '😊',
    words: words('happy sad angry tired afraid scared surprised bored excited worried hungry thirsty sick love '
      + 'laugh cry smile'),
  },
  {
    id: 'sports', zh: '运动', icon: '⚽',
    words: words('sport ball football soccer basketball tennis baseball volleyball swim run jump game team '
      + 'bike skate ski dance'),
  },
]);

// The picture groups, under 更多: those holding everyday things first, the
// ones that are emoji and little else (faces, symbols, flags) last.
export const MORE_GROUPS = Object.freeze(['animals', 'food', 'travel', 'activities', 'objects', 'people',
  'smileys', 'symbols', 'flags']);

// [{id, zh, icon, items}] with items the words of the data, most frequent
// first.
export function buildTopics(lex) {
  const groupIds = lex.pictures ? lex.pictures.groups.map((g) => g.id) : [];
  return TOPICS.map((topic) => {
    const chosen = new Set();
    for (const w of topic.words) {
      const list = lex.byKey.get(w.toLowerCase()) || [];
      const item = list.find((it) => it.word === w) || list[0];
      if (item) chosen.add(item);
    }
    if (topic.pictures && lex.pictures) {
      for (const [key, picture] of lex.pictureOf) {
        const p = { group: groupIds[picture.group], keywordsEn: picture.keywordsEn, keywordsZh: picture.keywordsZh };
        if (topic.pictures(p)) chosen.add(lex.byKey.get(key)[0]);
      }
    }
    return { id: topic.id, zh: topic.zh, icon: topic.icon, items: [...chosen].sort((a, b) => a.rank - b.rank) };
  });
}
