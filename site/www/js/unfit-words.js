// Words the vocabulary tests never ask and never offer as a wrong choice:
// sexual words, vulgar words and slurs, which have no place in a test for
// school learners (a wrong choice reading 避孕套 or 肛门 under an innocent
// word). Reviewed by hand against the meanings in words.json: every word
// here was read with its Chinese meanings; words with an everyday sense that
// the data gives first (cock 公鸡, screw 螺丝, strip 条, cracker 饼干, hoe
// 锄头, naked 裸露, pregnant 怀孕, bloody 血腥, hell 地狱) stay in.
// Lower case; compared with the word as written, lower-cased.

export const UNFIT_WORDS = new Set([
  // sexual acts, desire, sex work, pornography
  'sex', 'sexual', 'sexually', 'sexy', 'sexuality', 'intercourse', 'orgasm', 'climax', 'anticlimax', 'erection',
  'ejaculate', 'masturbate', 'masturbation', 'fellatio', 'fornicate', 'sodomy', 'buggery', 'bestiality', 'incest',
  'orgy', 'threesome', 'foreplay', 'lust', 'sensual', 'erotic', 'eroticism', 'horny', 'lascivious', 'licentious',
  'licentiousness', 'promiscuous', 'nymphomania', 'aphrodisiac', 'debauch', 'debauchery', 'profligate', 'depraved',
  'porn', 'pornography', 'obscene', 'indecent', 'bawdy', 'nude', 'nudist', 'nudism', 'exhibitionism', 'perversion',
  'pervert', 'prostitute', 'prostitution', 'whore', 'whorehouse', 'hooker', 'brothel', 'pimp', 'procurer',
  'courtesan', 'mistress', 'adultery', 'adulterer', 'womanizer', 'jezebel', 'floozy', 'slut', 'rape', 'rapist',
  'molest', 'pedophile', 'harassment', 'seduce', 'condom', 'contraceptive', 'contraception', 'dildo', 'vibrator',
  'stripper', 'virgin', 'virginity', 'impotence', 'circumcise', 'foreskin', 'streak',
  // sexual and excretory anatomy
  'penis', 'vagina', 'testicle', 'scrotum', 'clitoris', 'semen', 'sperm', 'genitals', 'genitalia', 'anus',
  'rectum', 'crotch', 'groin', 'nipple', 'tit', 'booby', 'pussy', 'cunt', 'twat', 'dick', 'butt',
  // vulgar words and swearing
  'fuck', 'motherfucker', 'shit', 'bullshit', 'crap', 'crappy', 'piss', 'pissed', 'fart', 'flatulence', 'asshole',
  'ass', 'bitch', 'bastard', 'damn', 'goddamn', 'jackass', 'prick', 'booger', 'lousy', 'wee', 'pee', 'feces',
  'excrement', 'defecate', 'dung', 'poof', 'sissy',
  // slurs and insults aimed at people or groups
  'nigger', 'dyke', 'chink', 'queer', 'retarded', 'retard', 'moron', 'idiot', 'idiocy', 'untouchable',
  'homophobia',
  // drugs
  'cocaine', 'marijuana', 'cannabis',
]);
