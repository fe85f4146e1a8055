#!/usr/bin/env node
// Copies the npm modules the pages import into site/www/vendor/ as plain ES
// modules with their licences, so the site runs them without a bundler and
// fetches nothing at run time. The versions are pinned in package.json next
// to this file, with the data's packages; build-data.mjs calls this after
// building the data.
//
//   node site/tools/vendor-modules.mjs                 install the pinned modules into a temp folder, copy, clean up
//   node site/tools/vendor-modules.mjs --modules DIR   copy from packages already installed in DIR/node_modules
//   node site/tools/vendor-modules.mjs --out DIR       write somewhere other than site/www/vendor

import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const manifest = JSON.parse(readFileSync(join(here, 'package.json'), 'utf8'));

// What each module ships as its browser ES module, and where it goes.
// ts-fsrs: the FSRS scheduler of the review page (MIT, no dependencies);
// its ES build runs in node 18 and in Qt WebEngine 6.4 (Chromium 102).
export const MODULES = [
  { name: 'ts-fsrs', file: 'dist/index.mjs', license: 'LICENSE', as: 'ts-fsrs.js' },
];

// The module's text as the site serves it: a line saying what it is, no
// source-map comment (the map is not copied), and the addresses in its
// doc comments without their scheme, since the site's pages name no
// outside address.
export function siteCopy(text, name, version) {
  const body = text
    .split('\n')
    .filter((line) => !/^\/\/# sourceMappingURL=/.test(line))
    .map((line) => (/^\s*(\*|\/\/)/.test(line) ? line.replace(/\bhttps?:\/\//g, '') : line))
    .join('\n');
  return `// ${name} ${version} (npm), MIT licence in LICENSE-${name}.txt beside this file; copied by site/tools/vendor-modules.mjs.\n${body}`;
}

// Copies MODULES from modulesRoot/node_modules into outDir; returns the
// files written. Refuses a module that is not the pinned version.
export function vendorModules(modulesRoot, outDir) {
  mkdirSync(outDir, { recursive: true });
  const written = [];
  for (const m of MODULES) {
    const dir = join(modulesRoot, 'node_modules', m.name);
    const wanted = manifest.dependencies[m.name];
    const pkgFile = join(dir, 'package.json');
    if (!existsSync(pkgFile)) throw new Error(`${m.name} is not installed under ${modulesRoot}`);
    const got = JSON.parse(readFileSync(pkgFile, 'utf8')).version;
    if (got !== wanted) throw new Error(`${m.name}: found ${got}, package.json pins ${wanted}`);
    const target = join(outDir, m.as);
    writeFileSync(target, siteCopy(readFileSync(join(dir, m.file), 'utf8'), m.name, got));
    const license = join(outDir, `LICENSE-${m.name}.txt`);
    writeFileSync(license, readFileSync(join(dir, m.license)));
    written.push(target, license);
  }
  return written;
}

function main(argv) {
  const opts = { modules: null, out: resolve(here, '..', 'www', 'vendor') };
  for (let i = 0; i < argv.length; i++) {
    if ((argv[i] === '--modules' || argv[i] === '--out') && i + 1 < argv.length) opts[argv[i].slice(2)] = resolve(argv[++i]);
    else {
      console.error(`vendor-modules: unknown argument ${argv[i]}`);
      process.exit(2);
    }
  }
  let root = opts.modules;
  if (!root) {
    root = mkdtempSync(join(tmpdir(), 'qcy-vendor-'));
    const specs = MODULES.map((m) => `${m.name}@${manifest.dependencies[m.name]}`);
    execFileSync('npm', ['install', '--ignore-scripts', '--no-audit', '--no-fund', '--no-save', '--loglevel=error', ...specs],
      { cwd: root, stdio: ['ignore', 'inherit', 'inherit'] });
  }
  try {
    for (const f of vendorModules(root, opts.out)) console.error(`vendor-modules: wrote ${f}`);
  } finally {
    if (!opts.modules) rmSync(root, { recursive: true, force: true });
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    main(process.argv.slice(2));
  } catch (err) {
    console.error(`vendor-modules: ${err.message}`);
    process.exit(1);
  }
}
