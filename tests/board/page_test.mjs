// The board's page in headless Chromium, served by a live gulpo-board:
// names full of markup are shown as text (no element, no script run), and
// each entry's "watch" and "download" point at its recording.
//
//   node page_test.mjs --board GULPO_BOARD --sim GULPO_SIM --cases DIR --out DIR
//                      [--web DIR] [--chromium PATH]

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { parseArgs } from 'node:util';
import { Browser } from '../web/cdp.mjs';

const { values: opt } = parseArgs({
  options: {
    board: { type: 'string' }, sim: { type: 'string' }, cases: { type: 'string' }, out: { type: 'string' },
    web: { type: 'string' }, chromium: { type: 'string', default: '/usr/bin/chromium' },
  },
});

const work = mkdtempSync(join(tmpdir(), 'gulpo-board-page-'));
mkdirSync(opt.out, { recursive: true });

// A live board on a free port; ready when it says where it listens.
async function startBoard() {
  const args = ['serve', '--db', `sqlite:${join(work, 'board.db')}`, '--listen', '127.0.0.1:0'];
  if (opt.web) args.push('--web', opt.web);
  const child = spawn(opt.board, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    lines.once('line', (line) => resolve(line.replace(/^listening on /, '')));
    child.once('exit', (code) => reject(new Error(`gulpo-board ended (${code}) before it listened`)));
  });
  return { child, url };
}

function stamp(script, name) {
  const out = join(work, `${name}.rec`);
  execFileSync(opt.sim, ['--stamp', out, script]);
  return readFileSync(out);
}

async function submit(url, name, recording) {
  const answer = await fetch(`${url}/api/v1/games?name=${encodeURIComponent(name)}`, {
    method: 'POST', body: recording,
  });
  const body = await answer.json();
  assert.equal(answer.status, 201, `submitting as ${name}: ${JSON.stringify(body)}`);
  return body;
}

const { child, url } = await startBoard();
const browser = await Browser.launch(opt.chromium, { width: 1000, height: 900 });
try {
  // Names that would be markup, a script or an entity if written into the page as HTML.
  const names = ['<svg onload=p=1>', '<b>Ann</b>&amp;', '"><i>x</i>'];
  const entries = [];
  names.forEach((name, i) => {
    const script = join(work, `s${i}.script`);
    writeFileSync(script, `key I\nkey 1\nwait ${5000 + 100 * i}\nkey ESC\n`);
    entries.push({ name, recording: stamp(script, `s${i}`) });
  });
  for (const e of entries) e.answer = await submit(url, e.name, e.recording);

  const page = await browser.newPage({ isolated: true });
  await page.goto(`${url}/`);
  await page.waitFor('document.body.dataset.ready === "yes"', 'the board to load');
  const shown = await page.evaluate(`[...document.querySelectorAll('tr[data-id]')].map((row) => ({
      id: Number(row.dataset.id),
      name: row.querySelector('td.name').textContent,
      elementsInName: row.querySelector('td.name').children.length,
      watch: row.querySelector('a:not([download])').getAttribute('href'),
      download: row.querySelector('a[download]').getAttribute('href'),
    }))`);
  assert.equal(shown.length, entries.length, JSON.stringify(shown));
  for (const e of entries) {
    const row = shown.find((r) => r.id === e.answer.id);
    assert.ok(row, `entry ${e.answer.id} is listed`);
    assert.equal(row.name, e.name, 'the name is shown as the very text given');
    assert.equal(row.elementsInName, 0, `no element made from ${e.name}`);
    assert.equal(row.watch, `/play/?watch=/api/v1/games/${e.answer.id}/recording`);
    assert.equal(row.download, `/api/v1/games/${e.answer.id}/recording`);
    // What "watch" hands the game's page is the recording, byte for byte.
    const fetched = await page.evaluate(`fetch(${JSON.stringify(row.download)}).then((r) => r.arrayBuffer())
        .then((b) => Array.from(new Uint8Array(b)))`);
    assert.deepEqual(Buffer.from(fetched), e.recording);
  }
  assert.equal(await page.evaluate('typeof p'), 'undefined', 'no handler from a name ran');
  assert.equal(await page.evaluate('document.querySelectorAll("svg, table b, table i").length'), 0);
  assert.match(await page.evaluate('document.getElementById("about").textContent'), /does not prove/);
  assert.deepEqual(page.errors, []);
  writeFileSync(join(opt.out, 'board.png'), await page.screenshot());

  // With the game's page beside it, "watch" leads to that page.
  if (opt.web) {
    const play = await fetch(`${url}${shown[0].watch}`);
    assert.equal(play.status, 200);
    assert.match(await play.text(), /<html/i);
  }
  console.log(`ok: ${shown.length} entries shown as text, their watch and download links right`);
} finally {
  await browser.close();
  child.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
}
