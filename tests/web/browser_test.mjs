// The web page in a real browser: headless Chromium loads build-web/ from a
// local static server and is played with real key events. It checks the
// attract screen against the desktop's own pictures (gulpo-sim's shots),
// a coin and a start, steering and scoring, that Esc and a stall change
// nothing they should not, that a hidden page stands still, that the
// page's scripted runs give gulpo-sim's traces byte for byte, that its
// saved games verify, that the player's own keys (its keys panel) play as
// the game's and are kept, that the touch pad goes to either hand, that a
// game at a slower pace verifies naming it, that the calm picture leaves
// the trace alone, and that the hall of fame watches a kept best. Every check compares against the page's own game time
// and state and waits until a generous deadline, never for a fixed moment:
// it must hold on a machine busy with other work.
//
// With --board (a built gulpo-board), it also submits a game played on the
// page served by the board, and watches the entry; without it that check
// says it was skipped.
//
//   node browser_test.mjs --web DIR --sim GULPO_SIM --cases DIR --out DIR [--chromium PATH] [--board GULPO_BOARD]

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';

import { Browser, kPatienceMs } from './cdp.mjs';

const { values: opt } = parseArgs({
  options: {
    web: { type: 'string' }, sim: { type: 'string' }, cases: { type: 'string' },
    out: { type: 'string' }, chromium: { type: 'string', default: '/usr/bin/chromium' },
    board: { type: 'string', default: '' },
    only: { type: 'string', default: '' },  // run only the checks whose names match (while working on one)
  },
});
for (const name of ['web', 'sim', 'cases', 'out']) {
  if (!opt[name]) throw new Error(`--${name} is required`);
}
mkdirSync(opt.out, { recursive: true });

const kWidth = 455, kHeight = 553;
const kMaxPageBytes = 1024 * 1024;

// ---- helpers -------------------------------------------------------------

// python3's static server on a free port of 127.0.0.1, as `make web-serve`.
async function serve(folder) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', folder],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`the server did not start:\n${seen}`)), kPatienceMs);
    const look = (d) => {
      seen += d;
      const m = /port (\d+)/.exec(seen);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    };
    server.stdout.on('data', look);
    server.stderr.on('data', (d) => { seen += d; });
    server.on('exit', (code) => reject(new Error(`the server ended (${code}):\n${seen}`)));
  });
  const ended = new Promise((resolve) => server.once('exit', resolve));
  return { url: `http://127.0.0.1:${port}/`, stop: () => { server.kill(); return ended; } };
}

// gulpo-board serving the page and an empty board of its own on a free port
// of 127.0.0.1; its address once it says it listens.
async function startBoard(program, web) {
  const folder = mkdtempSync(join(tmpdir(), 'gulpo-board-'));
  const board = spawn(program, ['serve', '--db', `sqlite:${join(folder, 'board.db')}`, '--listen', '127.0.0.1:0',
                                '--web', resolve(web)], { stdio: ['ignore', 'pipe', 'pipe'] });
  const ended = new Promise((done) => board.once('exit', done));
  const url = await new Promise((done, fail) => {
    let seen = '';
    const timer = setTimeout(() => fail(new Error(`the board did not start:\n${seen}`)), kPatienceMs);
    board.stdout.on('data', (d) => {
      seen += d;
      const m = /^listening on (http:\/\/\S+)$/m.exec(seen);
      if (m) { clearTimeout(timer); done(m[1].replace(/\/$/, '')); }
    });
    board.stderr.on('data', (d) => { seen += d; });
    ended.then((code) => { clearTimeout(timer); fail(new Error(`the board ended (${code}):\n${seen}`)); });
  });
  return { url, stop: async () => { board.kill('SIGTERM'); await ended; rmSync(folder, { recursive: true, force: true }); } };
}

// A 24-bit BMP as gulpo-sim's shot writes it, as 0xRRGGBB per pixel.
// Fails unless the page's trace is gulpo-sim's, naming the first line where
// they part; the page's trace is kept as `keptAs` in the output folder.
function assertSameTrace(page, simulated, keptAs) {
  if (page === simulated) return;
  writeFileSync(join(opt.out, keptAs), page);
  const a = page.split('\n'), b = simulated.split('\n');
  const line = a.findIndex((l, i) => l !== b[i]);
  assert.fail(`the traces part at line ${line + 1}:\n  page:      ${a[line]?.slice(0, 300)}\n  gulpo-sim: ${b[line]?.slice(0, 300)}`);
}

function readBmp(path) {
  const b = readFileSync(path);
  const width = b.readInt32LE(18), height = b.readInt32LE(22), offset = b.readUInt32LE(10);
  assert.equal(b.readUInt16LE(28), 24, `${path}: not a 24-bit picture`);
  const stride = (width * 3 + 3) & ~3;
  const pixels = new Uint32Array(width * height);
  for (let y = 0; y < height; ++y) {
    const row = offset + (height - 1 - y) * stride;
    for (let x = 0; x < width; ++x) {
      const p = row + 3 * x;
      pixels[y * width + x] = (b[p + 2] << 16) | (b[p + 1] << 8) | b[p];
    }
  }
  return { width, height, pixels };
}

// The desktop's picture at the end of a recording, as gulpo-sim shoots it.
function desktopShotAfter(recording) {
  const folder = join(opt.out, 'desktop');
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const script = join(folder, 'session.script');
  const shot = join(folder, 'end.bmp');
  writeFileSync(script, `${recording}shot ${shot}\n`);
  execFileSync(opt.sim, [script], { stdio: ['ignore', 'ignore', 'inherit'] });
  return readBmp(shot).pixels;
}

// The canvas's own pixels (its 455 x 553, whatever its shown size), as
// 0xRRGGBB, and the page's game time they show, read in the same moment
// (the canvas holds the last frame, drawn at that time); with `recorded`,
// the session up to that moment too, as the page records it.
async function canvasAndTime(page, { recorded = false } = {}) {
  const { bytes, now, recording } = await page.evaluate(`(() => {
    const d = gulpoTest.pixels();
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { bytes: btoa(s), now: gulpoTest.state().now, recording: ${recorded} ? gulpoTest.recording() : null };
  })()`);
  const raw = Buffer.from(bytes, 'base64');
  const pixels = new Uint32Array(kWidth * kHeight);
  for (let i = 0; i < pixels.length; ++i) pixels[i] = (raw[3 * i] << 16) | (raw[3 * i + 1] << 8) | raw[3 * i + 2];
  return { pixels, now, recording };
}
const canvasPixels = async (page) => (await canvasAndTime(page)).pixels;

function differingPixels(a, b, region = { x: 0, y: 0, w: kWidth, h: kHeight }) {
  let n = 0;
  for (let y = region.y; y < region.y + region.h; ++y) {
    for (let x = region.x; x < region.x + region.w; ++x) if (a[y * kWidth + x] !== b[y * kWidth + x]) ++n;
  }
  return n;
}

const state = (page) => page.evaluate('gulpoTest.state()');
const firstFrame = (page) => page.waitFor(`typeof gulpoTest !== 'undefined' && gulpoTest.firstFrameMs() !== undefined`,
                                          'the first frame');

// A page of its own (its own storage and service worker), opened at `url`
// after `prepare` ran on the same origin (to fill its storage, say).
async function freshPage(url, { prepare, metrics, touch = false } = {}) {
  const p = await browser.newPage({ isolated: true });
  await p.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  if (metrics) await p.send('Emulation.setDeviceMetricsOverride', metrics);
  if (touch) await p.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  if (prepare) {
    await p.goto(new URL('manifest.webmanifest', url).href);
    await p.evaluate(prepare);
  }
  await p.goto(url);
  await firstFrame(p);
  return p;
}

// Whether two rectangles ({left, top, width, height}) share any area.
const overlap = (a, b) => a.left < b.left + b.width && b.left < a.left + a.width &&
                          a.top < b.top + b.height && b.top < a.top + a.height;
const controlRects = (page) => page.evaluate(`Array.from(document.querySelectorAll('#pad button, #buttons button'))
  .filter((b) => b.getClientRects().length > 0)
  .map((b) => { const r = b.getBoundingClientRect();
                return { name: b.getAttribute('aria-label') || b.textContent,
                         left: r.left, top: r.top, width: r.width, height: r.height }; })`);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Polls `probe` until `done` holds for what it gave, or the deadline passes;
// returns the last thing it gave either way (the caller's assert says why).
async function until(probe, done, timeoutMs = kPatienceMs) {
  const deadline = Date.now() + timeoutMs;
  let seen = await probe();
  while (!done(seen) && Date.now() < deadline) {
    await sleep(50);
    seen = await probe();
  }
  return seen;
}
const frames = (page, n) => page.evaluate(`new Promise((done) => {
  let left = ${n};
  const next = () => (--left <= 0 ? done(true) : requestAnimationFrame(next));
  requestAnimationFrame(next);
})`);

// ---- the checks ----------------------------------------------------------

// A check whose feature the page does not have throws Skip: said so, and
// counted apart, never as passed.
class Skip extends Error {}
const results = [];
async function check(name, body) {
  if (opt.only && !new RegExp(opt.only).test(name)) return;
  const started = Date.now();
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok - ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    if (error instanceof Skip) {
      results.push({ name, ok: true, skipped: true });
      console.log(`skip - ${name}: ${error.message}`);
      return;
    }
    results.push({ name, ok: false });
    console.log(`not ok - ${name}\n  ${String(error.stack ?? error).split('\n').join('\n  ')}`);
  }
}

const server = await serve(opt.web);
const browser = await Browser.launch(opt.chromium, { width: 1400, height: 1200 });
let page;
try {
  page = await browser.newPage();
  await page.send('Network.enable');
  // The page has the keyboard's focus, as a player's tab has.
  await page.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await page.goto(`${server.url}index.html?test`);
  await firstFrame(page);

  await check('the page loads in at most 1 MB and shows its first frame', async () => {
    const firstFrameMs = await page.evaluate('gulpoTest.firstFrameMs()');
    const loaded = await page.evaluate(`performance.getEntriesByType('navigation')
      .concat(performance.getEntriesByType('resource'))
      .map((e) => ({ name: e.name.replace(location.origin, ''), bytes: e.transferSize }))`);
    const total = loaded.reduce((sum, e) => sum + e.bytes, 0);
    console.log(`  first frame ${firstFrameMs.toFixed(0)} ms after the page was asked for; ` +
                `${loaded.length} files, ${total} bytes transferred`);
    for (const e of loaded) console.log(`    ${e.name} ${e.bytes}`);
    assert.ok(total <= kMaxPageBytes, `the page transferred ${total} bytes`);
  });

  await check('the attract screen is the desktop\'s for the same session, pixel for pixel', async () => {
    // The session as the page recorded it up to the picture's moment, with
    // any ticks a busy machine made it let go: gulpo-sim plays it and
    // shoots its end.
    const { pixels: shown, now, recording } = await canvasAndTime(page, { recorded: true });
    writeFileSync(join(opt.out, 'attract.png'), await page.screenshot());
    const d = desktopShotAfter(recording);
    let box = [kWidth, kHeight, -1, -1];
    let differ = 0;
    for (let i = 0; i < d.length; ++i) {
      if (d[i] === shown[i]) continue;
      ++differ;
      const x = i % kWidth, y = Math.floor(i / kWidth);
      box = [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)];
    }
    assert.equal(differ, 0, `the desktop's picture at the page's game time (${now} ms) differs in ${differ} pixels ` +
                 `within x ${box[0]}-${box[2]}, y ${box[1]}-${box[3]}; see ${opt.out}`);
  });

  await check('the picture is the largest that fits: whole steps where they fill well, smoothed otherwise', async () => {
    // [width, height, pixel ratio, whole steps expected (0: smoothed)]
    const cases = [[1400, 1200, 1, 2], [1500, 1900, 1, 3], [1400, 1200, 2, 4], [900, 700, 1, 0],
                   [1920, 1080, 1, 0], [300, 300, 1, 0], [300, 300, 3, 0]];
    for (const [vw, vh, ratio, steps] of cases) {
      await page.send('Emulation.setDeviceMetricsOverride', { width: vw, height: vh, deviceScaleFactor: ratio, mobile: false });
      await frames(page, 3);
      const p = await page.evaluate('gulpoTest.picture()');
      const where = `a ${vw} x ${vh} window at ${ratio}x: ${JSON.stringify(p)}`;
      assert.ok(p.left >= 0 && p.top >= 0 && p.left + p.width <= vw + 0.5 && p.top + p.height <= vh + 0.5,
                `${where}: cut off`);
      // Within a pixel's rounding of the frame's proportion.
      assert.ok(Math.abs(p.width - p.height * kWidth / kHeight) <= 1, `${where}: out of proportion`);
      // Whichever way it is scaled, what shows is the game's own canvas at
      // the frame's size: no copy of the picture that could lag behind it.
      assert.deepEqual(p.shown, [`screen ${kWidth} x ${kHeight}`], `${where}: the canvases shown`);
      // ... and drawn through the OffscreenCanvas it handed its drawing to,
      // which Chromium offers: else every changed picture would make the
      // browser render the whole page again.
      assert.equal(p.drawn, 'drawn through an OffscreenCanvas', where);
      if (steps > 0) {
        assert.equal(p.smooth, false, `${where}: smoothed`);
        assert.deepEqual([p.width * ratio, p.height * ratio], [kWidth * steps, kHeight * steps], where);
        assert.equal(p.rendering, 'pixelated', where);
      } else {
        assert.equal(p.smooth, true, `${where}: whole steps`);
        assert.equal(p.rendering, 'auto', `${where}: not smoothed`);
      }
      if (vw === 1920) {
        assert.ok(p.height >= 0.9 * vh, `${where}: less than 90% of the window's height`);
        writeFileSync(join(opt.out, 'desktop-1080.png'), await page.screenshot());
      }
    }
    await page.send('Emulation.clearDeviceMetricsOverride');
    await frames(page, 3);
  });

  await check('sound starts with the first key, through Web Audio', async () => {
    await page.waitFor('gulpoTest.audio().decoded === 7', 'the sounds to be decoded');
    assert.equal((await page.evaluate('gulpoTest.audio()')).state, 'none', 'sound before any key or click');
    // The first key is the coin, whose sound plays at once.
    await page.press('i');
    const audio = await page.waitFor(`(() => { const a = gulpoTest.audio(); return a.state === 'running' && a; })()`,
                                     'sound to be allowed');
    assert.deepEqual(audio.played, ['fruiteat']);
  });

  await check('the page remembers only the latest sounds', async () => {
    // A page left on the attract screen for a day plays thousands of sounds:
    // their names must not pile up, yet the latest are there, in order.
    const plays = 3000;
    const heard = await page.evaluate(`(() => {
      const before = gulpoTest.audio().playedCount;
      const names = ['eatpill', 'ghosteat', 'killed'];
      for (let i = 0; i < ${plays}; ++i) Module.gulpoPage.play(names[i % names.length]);
      const a = gulpoTest.audio();
      return { kept: a.played.length, latest: a.played.slice(-3), counted: a.playedCount - before };
    })()`);
    assert.ok(heard.kept <= 64, `${heard.kept} sounds' names kept after ${plays} sounds`);
    assert.deepEqual(heard.latest, ['eatpill', 'ghosteat', 'killed'], 'the latest sounds are not the last kept');
    assert.equal(heard.counted, plays, 'not every sound was counted');
  });

  await check('M turns every sound off and on again', async () => {
    await page.press('m');
    await page.waitFor('gulpoTest.audio().muted', 'the sound to go off');
    assert.equal((await page.evaluate('gulpoTest.audio()')).gain, 0, 'muted, yet heard');
    await page.press('m');
    await page.waitFor('!gulpoTest.audio().muted', 'the sound to come back');
    assert.equal((await page.evaluate('gulpoTest.audio()')).gain, 1, 'still silent');
  });

  await check('Esc does nothing on the page', async () => {
    // On the desktop Esc ends the program; here the attract screen goes on:
    // its web address changes colour every 100 ms of game time.
    await page.press('Escape');
    const before = await canvasAndTime(page);
    await page.waitFor(`gulpoTest.state().now >= ${before.now + 600}`, 'the game time to go on after Esc');
    assert.ok(differingPixels(before.pixels, await canvasPixels(page)) > 0, 'the attract screen stopped');
  });

  await check('coins and the 1 key start a game', async () => {
    const before = await canvasPixels(page);
    await page.press('i');
    await page.waitFor('gulpoTest.state().credits === 2', 'the second credit');
    await frames(page, 2);
    assert.ok(differingPixels(before, await canvasPixels(page)) > 0, 'the credit does not show');
    await page.press('1');
    await page.waitFor('gulpoTest.state().playing', 'the game to start');
    assert.equal((await state(page)).credits, 1);
    assert.deepEqual((await page.evaluate('gulpoTest.audio()')).played.slice(-1), ['startmusic'], 'the start tune');
    // The intro's tune, then READY!, then the game tick.
    await page.waitFor('gulpoTest.gameTicks() > 10', 'the game tick');
  });

  await check('a held arrow moves Gulpo and the score goes up', async () => {
    const before = await state(page);
    const shownBefore = await canvasPixels(page);
    await page.keyDown('ArrowLeft');
    await page.waitFor(`gulpoTest.state().score >= ${before.score + 30}`, 'pills eaten');
    await page.keyUp('ArrowLeft');
    const after = await state(page);
    assert.ok(after.x < before.x, `Gulpo went from x ${before.x} to ${after.x}`);
    await frames(page, 2);
    const shown = await canvasPixels(page);
    writeFileSync(join(opt.out, 'playing.png'), await page.screenshot());
    // The score (top left) and the play field both changed.
    assert.ok(differingPixels(shownBefore, shown, { x: 0, y: 0, w: 150, h: 40 }) > 0, 'the score on screen did not change');
    assert.ok(differingPixels(shownBefore, shown, { x: 0, y: 40, w: kWidth, h: 500 }) > 0, 'the play field did not change');
  });

  await check('a game controller plays through the Gamepad API', async () => {
    // A pad in the browser's standard layout, moved by hand.
    await page.evaluate(`(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.testPad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                         axes: [0, 0, 0, 0], buttons };
      navigator.getGamepads = () => [window.testPad, null, null, null];
      // As a browser says so once a pad's button went down: the page reads
      // no pad before.
      window.dispatchEvent(new Event('gamepadconnected'));
      window.setPad = (button, pressed) => { buttons[button].pressed = pressed; buttons[button].value = pressed ? 1 : 0; };
      return true;
    })()`);
    const credits = (await state(page)).credits;
    await page.evaluate('setPad(8, true)');  // Back: a coin
    await page.waitFor(`gulpoTest.state().credits === ${credits + 1}`, 'the coin from Back');
    await page.evaluate('setPad(8, false)');
    await page.evaluate('testPad.axes[0] = -0.9');  // the stick leans left
    await page.waitFor(`gulpoTest.state().arrows.join() === '37'`, 'the stick to hold Left');
    await page.evaluate('testPad.axes[0] = -0.2');  // back inside the dead zone
    await page.waitFor(`gulpoTest.state().arrows.length === 0`, 'the stick to let go');
    await page.evaluate('setPad(12, true)');  // the d-pad's up
    await page.waitFor(`gulpoTest.state().arrows.join() === '38'`, 'the d-pad to hold Up');
    await page.evaluate('navigator.getGamepads = () => [null, null, null, null]');  // unplugged
    await page.waitFor(`gulpoTest.state().arrows.length === 0`, 'an unplugged pad to let go');
  });

  await check('after a stall the game ticks once, never in a burst', async () => {
    const stall = () => page.evaluate(`(() => {
      const before = gulpoTest.gameTicks();
      const until = performance.now() + 400;
      while (performance.now() < until) {}  // the page is busy: no frame runs
      // The frame after the stall, and one more at the usual pace.
      return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(
        () => done({ ticks: gulpoTest.gameTicks() - before, sinceMs: performance.now() - until }))));
    })()`);
    // The stalled tick once, then the ticks of the time since at their pace.
    // A busy machine may space the frames out; a try whose frames came late
    // is tried again, so that the bound stays far below the stall's 40.
    let burst = await stall();
    for (let tries = 1; tries < 5 && burst.sinceMs > 120; ++tries) burst = await stall();
    const allowed = 2 + Math.ceil(Math.min(burst.sinceMs, 120) / 10);
    assert.ok(burst.ticks >= 1 && burst.ticks <= allowed,
              `${burst.ticks} game ticks in the two frames after a 400 ms stall and ${burst.sinceMs.toFixed(0)} ms more`);
  });

  await check('a hidden page stands still and then goes on', async () => {
    const seen = await page.evaluate(`(async () => {
      const hide = (hidden) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
        Object.defineProperty(document, 'visibilityState', { configurable: true,
                                                             get: () => (hidden ? 'hidden' : 'visible') });
        document.dispatchEvent(new Event('visibilitychange'));
      };
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
      hide(true);
      const t0 = gulpoTest.gameTicks();
      await sleep(1000);
      const t1 = gulpoTest.gameTicks();
      hide(false);
      const shownAt = performance.now();
      // The first tick after, however late a busy machine brings it.
      while (gulpoTest.gameTicks() === t1 && performance.now() < shownAt + ${kPatienceMs}) await sleep(20);
      return { whileHidden: t1 - t0, afterShown: gulpoTest.gameTicks() - t1, shownFor: performance.now() - shownAt };
    })()`);
    assert.equal(seen.whileHidden, 0, 'the game ticked while the page was hidden');
    assert.ok(seen.afterShown >= 1, 'the game did not go on');
    assert.ok(seen.afterShown <= seen.shownFor / 10 + 2,
              `${seen.afterShown} ticks in ${seen.shownFor.toFixed(0)} ms after showing: it caught up on the hidden second`);
  });

  const scripts = readdirSync(opt.cases).filter((f) => f.endsWith('.script')).sort();
  for (const name of scripts) {
    await check(`a scripted run on the page gives gulpo-sim's trace: ${name}`, async () => {
      const script = readFileSync(join(opt.cases, name), 'utf8');
      const expected = execFileSync(opt.sim, [join(opt.cases, name)], { maxBuffer: 1 << 28 }).toString('utf8');
      const trace = await page.evaluate(`gulpoTest.simTrace(${JSON.stringify(script)})`);
      assertSameTrace(trace, expected, name.replace('.script', '.web-trace'));
    });
  }

  await check('a script with a mistake gets gulpo-sim\'s message', async () => {
    const error = await page.evaluate(`(() => { try { gulpoTest.simTrace('key I\\nwait soon\\n'); return ''; }
                                                catch (e) { return e.message; } })()`);
    assert.match(error, /line 2/);
  });

  await check('a pad with too many buttons or with junk in them leaves the page running', async () => {
    const pads = await freshPage(`${server.url}index.html?test`);
    await pads.evaluate(`(() => {
      // A standard pad reporting 50,000 buttons and axes, every one past
      // what the layout names held or leaning.
      const many = 50000;
      const buttons = Array.from({ length: many }, (_, i) => ({ pressed: i >= 17, value: i >= 17 ? 1 : 0 }));
      const axes = Array.from({ length: many }, (_, i) => (i >= 2 ? 1 : 0));
      window.hugePad = { id: 'huge pad', index: 0, connected: true, mapping: 'standard', timestamp: 0, axes, buttons };
      // Pads whose lists are missing, wrong or hold things no browser
      // gives: none of them may press anything or lean the stick.
      const junk = ['pressed', null, NaN, { pressed: 'yes', value: 1 }, undefined, {}, -1, Infinity];
      const pad = (index, fields) => ({ id: 'junk pad', index, connected: true, mapping: 'standard', timestamp: 0, ...fields });
      const broken = pad(3, { axes: [0, 0] });
      Object.defineProperty(broken, 'buttons', { get: () => { throw new Error('a broken pad'); } });
      navigator.getGamepads = () => [
        window.hugePad,
        pad(1, {}),
        pad(2, { buttons: Array.from({ length: 17 }, (_, i) => junk[i % junk.length]), axes: [NaN, 'left'] }),
        broken,
        pad(4, { buttons: { length: 1e12 }, axes: { length: -5 } }),
      ];
      window.dispatchEvent(new Event('gamepadconnected'));
      return true;
    })()`);
    await frames(pads, 5);
    assert.deepEqual((await state(pads)).arrows, [], 'junk leans the stick');
    // The huge pad's own buttons still work: Back a coin, Start a game.
    const setHuge = (button, pressed) => pads.evaluate(`hugePad.buttons[${button}] = { pressed: ${pressed}, value: ${pressed ? 1 : 0} }, true`);
    await setHuge(8, true);
    await pads.waitFor('gulpoTest.state().credits === 1', 'the coin from the huge pad\'s Back');
    await setHuge(8, false);
    await setHuge(9, true);
    await pads.waitFor('gulpoTest.state().playing', 'the game from the huge pad\'s Start');
    await setHuge(9, false);
    await pads.waitFor('gulpoTest.gameTicks() > 10', 'the game tick');
    assert.deepEqual((await state(pads)).arrows, [], 'junk leans the stick');
    assert.deepEqual(pads.errors, []);
    await pads.close();
  });

  await check('a missing picture stops the page with a message naming it', async () => {
    const broken = await browser.newPage({ isolated: true });  // no service worker of the page's
    // The server answers "not found" for the maze picture.
    await broken.send('Fetch.enable', { patterns: [{ urlPattern: '*level1.bmp.gz' }] });
    browser.on(broken.sessionId, 'Fetch.requestPaused', (e) => {
      broken.send('Fetch.fulfillRequest', { requestId: e.requestId, responseCode: 404, body: '' }).catch(() => {});
    });
    await broken.goto(`${server.url}index.html`);
    const message = await broken.waitFor(`(() => { const m = document.getElementById('message');
                                                    return !m.hidden && m.textContent; })()`, 'the message');
    writeFileSync(join(opt.out, 'missing-picture.png'), await broken.screenshot());
    assert.match(message, /^Gulpo cannot start: .*level1\.bmp/);
    assert.deepEqual(broken.errors.filter((e) => !/level1\.bmp/.test(e)), [], 'more went wrong than the picture');
  });

  for (const ratio of [1, 3]) {
    await check(`a phone at ${ratio}x (touch only, 390 x 844) plays by touch, its controls beside the picture`, async () => {
      const portrait = { width: 390, height: 844, deviceScaleFactor: ratio, mobile: true,
                         screenOrientation: { type: 'portraitPrimary', angle: 0 } };
      const phone = await freshPage(`${server.url}index.html?test`, { metrics: portrait, touch: true });
      const inside = async (vw, vh, what, buttons) => {
        const p = await phone.evaluate('gulpoTest.picture()');
        assert.ok(p.left >= 0 && p.top >= 0 && p.left + p.width <= vw + 0.5 && p.top + p.height <= vh + 0.5,
                  `${what}: the picture is cut off: ${JSON.stringify(p)}`);
        const controls = await controlRects(phone);
        assert.equal(controls.length, buttons, `${what}: ${JSON.stringify(controls.map((c) => c.name))} show`);
        for (const c of controls) {
          assert.ok(!overlap(c, p), `${what}: "${c.name}" lies over the picture`);
          assert.ok(c.left >= 0 && c.top >= 0 && c.left + c.width <= vw + 0.5 && c.top + c.height <= vh + 0.5,
                    `${what}: "${c.name}" is off the screen`);
          assert.ok(c.width >= 44 && c.height >= 44, `${what}: "${c.name}" is too small for a thumb`);
        }
        return p;
      };
      const p = await inside(390, 844, 'portrait between games', 12);  // Hall of fame too
      writeFileSync(join(opt.out, `phone-portrait-${ratio}x.png`), await phone.screenshot());

      await phone.tapButton('Insert coin');
      await phone.waitFor('gulpoTest.state().credits === 1', 'the coin');
      await phone.tapButton('1 player');
      await phone.waitFor('gulpoTest.state().playing', 'the game to start');
      await phone.waitFor('gulpoTest.gameTicks() > 10', 'the game tick');
      // Swipes on the play field: right, then left; each is held until the next.
      const cx = p.left + p.width / 2, cy = p.top + p.height / 2;
      for (const [dx, arrow, moved] of [[90, 39, (a, b) => b.x > a.x + 10], [-90, 37, (a, b) => b.x < a.x - 10]]) {
        const before = await state(phone);
        await phone.swipe(cx, cy, dx, 0);
        await phone.waitFor(`gulpoTest.state().arrows.join() === '${arrow}'`, `the swipe to hold ${arrow}`);
        const after = await until(() => state(phone), (s) => moved(before, s));
        assert.ok(moved(before, after), `a swipe of ${dx} px moved Gulpo from x ${before.x} to ${after.x}`);
      }
      // Pause holds the game however much time goes by; its button and the
      // game's caption say how to go on by touch.
      await phone.tapButton('Pause');
      await phone.waitFor('gulpoTest.state().paused', 'Pause to pause');
      const pausedAt = await phone.evaluate('({ ticks: gulpoTest.gameTicks(), now: gulpoTest.state().now })');
      await phone.waitFor(`document.querySelector('#buttons [data-key="80"]').textContent === 'Resume'`, 'the button to say Resume');
      await phone.waitFor(`gulpoTest.state().now >= ${pausedAt.now + 300}`, 'the game time to go on');
      assert.equal(await phone.evaluate('gulpoTest.gameTicks()'), pausedAt.ticks, 'Pause did not pause');
      const captions = await phone.evaluate('gulpoTest.captions()');
      assert.doesNotMatch(captions.keys, /Esc|\(I\)/, 'the help line lists keys a phone lacks');
      assert.doesNotMatch(captions.paused, /P RESUMES/, 'the pause caption speaks of a key');
      writeFileSync(join(opt.out, `phone-paused-${ratio}x.png`), await phone.screenshot());
      await phone.tapButton('Resume');
      await phone.waitFor('!gulpoTest.state().paused', 'Resume to go on');

      const landscape = { width: 844, height: 390, deviceScaleFactor: ratio, mobile: true,
                          screenOrientation: { type: 'landscapePrimary', angle: 90 } };
      await phone.send('Emulation.setDeviceMetricsOverride', landscape);
      await frames(phone, 3);
      const q = await inside(844, 390, 'landscape in a game', 9);  // no graphics set or speed
      const controls = await controlRects(phone);
      assert.ok(controls.every((c) => c.left + c.width <= q.left || c.left >= q.left + q.width),
                'in landscape the controls are not beside the picture');
      writeFileSync(join(opt.out, `phone-landscape-${ratio}x.png`), await phone.screenshot());

      // A keyboard put to use hides the touch controls.
      await phone.press('p');
      await frames(phone, 2);
      assert.deepEqual(await controlRects(phone), [], 'the touch controls stay with a keyboard in use');
      assert.deepEqual(phone.errors, []);
      await phone.close();
    });
  }

  await check('the touch controls do not show on a desktop, and the captions name the keys', async () => {
    assert.deepEqual(await controlRects(page), []);
    const captions = await page.evaluate('gulpoTest.captions()');
    assert.match(captions.keys, /\(I\) Insert Coin/);
    assert.match(captions.paused, /P RESUMES/);
  });

  await check('every control of the page is at least 44 px tall', async () => {
    const small = await page.evaluate(`Array.from(document.querySelectorAll('button, input:not([type=file])'))
      .map((b) => { const r = b.getBoundingClientRect(); return { name: b.id || b.textContent, height: r.height }; })
      .filter((b) => b.height > 0 && b.height < 44)`);
    assert.deepEqual(small, [], 'controls too small for a finger');
  });

  await check('the keys panel puts left on A, refusing a key in use; A steers, the recording holds LEFT, and it is kept', async () => {
    const url = `${server.url}index.html?test`;
    const keyed = await freshPage(url);
    const keys = () => keyed.evaluate('gulpoTest.keys()');
    const keyOf = async (word) => (await keys()).actions.find((a) => a.word === word).key;
    await keyed.evaluate(`document.getElementById('keys').click()`);
    await keyed.waitFor(`!document.getElementById('keys-panel').hidden`, 'the panel to open');
    const panel = await keyed.evaluate(`Array.from(document.querySelectorAll('#keys-list button'), (b) => b.textContent)`);
    assert.equal(panel.length, 16, `every action has its key: ${panel}`);
    assert.equal(panel[0], 'Left');
    const picture = await keyed.evaluate('gulpoTest.picture()');
    const box = await keyed.evaluate(`(() => { const r = document.getElementById('keys-panel').getBoundingClientRect();
                                              return { left: r.left, top: r.top, width: r.width, height: r.height }; })()`);
    assert.ok(!overlap(box, picture), 'the panel lies over the picture');
    writeFileSync(join(opt.out, 'keys-panel-desktop.png'), await keyed.screenshot());
    await keyed.evaluate(`document.querySelector('#keys-list button[data-action="left"]').click()`);
    await keyed.waitFor(`gulpoTest.keys().asking === 'left'`, 'the panel to ask for left');
    await keyed.press('i');
    await keyed.waitFor(`/INSERT COIN/.test(document.getElementById('keys-caption').textContent)`, 'the refusal to show');
    assert.equal((await keys()).asking, 'left', 'a refused key ended the question');
    assert.equal((await state(keyed)).credits, 0, 'the key for the panel went to the game');
    await keyed.press('a');
    await keyed.waitFor(`gulpoTest.keys().asking === ''`, 'A to be taken');
    assert.equal(await keyOf('left'), 'A');
    await keyed.waitFor(`/^bind\.left = A$/m.test(localStorage.getItem('gulpo/settings.ini') || '')`, 'the binding to be kept');

    await keyed.press('i');
    await keyed.press('1');
    await keyed.waitFor('gulpoTest.gameTicks() > 10', 'the game tick');
    await keyed.keyDown('ArrowLeft');
    await frames(keyed, 5);
    assert.deepEqual((await state(keyed)).arrows, [], 'the arrow left is no longer left\'s key, yet holds left');
    await keyed.keyUp('ArrowLeft');
    await keyed.keyDown('a');
    await keyed.waitFor(`gulpoTest.state().arrows.join() === '37'`, 'A to hold left');
    await keyed.keyUp('a');
    await keyed.waitFor(`gulpoTest.state().arrows.length === 0`, 'A to let go of left');
    const recording = await keyed.evaluate('gulpoTest.recording()');
    assert.match(recording, /^press LEFT$/m);
    assert.doesNotMatch(recording, /^key A$/m, 'the recording holds the key pressed, not the game\'s');
    const recorded = join(opt.out, 'rebound.script');
    writeFileSync(recorded, recording);
    try {
      execFileSync(opt.sim, ['--verify', recorded], { stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (error) {
      assert.fail(`the recording played with A for left does not verify (status ${error.status}): ${error.stderr}`);
    }

    await keyed.goto(url);
    await firstFrame(keyed);
    assert.equal(await keyOf('left'), 'A', 'the binding was lost in a reload');
    await keyed.evaluate(`document.getElementById('keys').click()`);
    await keyed.evaluate(`document.getElementById('keys-reset').click()`);
    assert.equal(await keyOf('left'), 'Left', 'the keys did not come back as they came');
    await keyed.waitFor(`!/^bind\./m.test(localStorage.getItem('gulpo/settings.ini') || '')`, 'the default keys to be kept');
    assert.deepEqual(keyed.errors, []);
    await keyed.close();
  });

  await check('the keys panel takes a game controller\'s button, refusing one in use; the button steers and is kept', async () => {
    const url = `${server.url}index.html?test`;
    const padded = await freshPage(url);
    await padded.evaluate(`(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.testPad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                         axes: [0, 0, 0, 0], buttons };
      navigator.getGamepads = () => [window.testPad, null, null, null];
      // As a browser says so once a pad's button went down: the page reads
      // no pad before.
      window.dispatchEvent(new Event('gamepadconnected'));
      window.setPad = (button, pressed) => { buttons[button].pressed = pressed; buttons[button].value = pressed ? 1 : 0; };
      return true;
    })()`);
    const buttonOf = async (word) => (await padded.evaluate('gulpoTest.keys()')).actions.find((a) => a.word === word).button;
    // Held until the page has read the pad, then let go until it has read
    // it again.
    const tap = async (button) => {
      for (const pressed of [true, false]) {
        await padded.evaluate(`setPad(${button}, ${pressed})`);
        const polls = await padded.evaluate('gulpoTest.padSamples()');
        await padded.waitFor(`gulpoTest.padSamples() > ${polls}`, 'the page to read the pad');
      }
    };
    await padded.evaluate(`document.getElementById('keys').click()`);
    await padded.waitFor(`!document.getElementById('keys-panel').hidden`, 'the panel to open');
    assert.equal(await buttonOf('left'), 'D-PAD LEFT');
    await padded.evaluate(`document.querySelector('#keys-list button[data-action="left"]').click()`);
    await padded.waitFor(`gulpoTest.keys().asking === 'left'`, 'the panel to ask for left');
    await tap(8);  // Back: coin's
    await padded.waitFor(`/BACK IS ALREADY THE BUTTON FOR INSERT COIN/.test(document.getElementById('keys-caption').textContent)`,
                         'the refusal to show');
    assert.equal((await state(padded)).credits, 0, 'the button for the panel went to the game');
    await tap(0);  // A
    await padded.waitFor(`gulpoTest.keys().asking === ''`, 'A to be taken');
    assert.equal(await buttonOf('left'), 'PAD A');
    await padded.waitFor(`/^bind\.pad\.left = a$/m.test(localStorage.getItem('gulpo/settings.ini') || '')`,
                         'the button to be kept');

    await tap(8);
    await tap(9);  // Start: one player
    await padded.waitFor('gulpoTest.gameTicks() > 10', 'the game tick');
    await padded.evaluate('setPad(14, true)');  // the d-pad's left, no action's now
    await frames(padded, 5);
    assert.deepEqual((await state(padded)).arrows, [], 'the d-pad\'s left still holds left');
    await padded.evaluate('setPad(14, false)');
    await padded.evaluate('setPad(0, true)');
    await padded.waitFor(`gulpoTest.state().arrows.join() === '37'`, 'A to hold left');
    await padded.evaluate('setPad(0, false)');
    await padded.waitFor(`gulpoTest.state().arrows.length === 0`, 'A to let go of left');
    assert.match(await padded.evaluate('gulpoTest.recording()'), /^press LEFT$/m);
    await padded.evaluate(`document.getElementById('keys-reset').click()`);
    assert.equal(await buttonOf('left'), 'D-PAD LEFT', 'the buttons did not come back as they came');
    assert.deepEqual(padded.errors, []);
    await padded.close();
  });

  await check('on a phone the pad goes to the right and stays there, and the keys panel opens by touch', async () => {
    const url = `${server.url}index.html?test`;
    const portrait = { width: 390, height: 844, deviceScaleFactor: 2, mobile: true,
                       screenOrientation: { type: 'portraitPrimary', angle: 0 } };
    const phone = await freshPage(url, { metrics: portrait, touch: true });
    const rectOf = (selector) => phone.evaluate(`(() => { const r = document.querySelector('${selector}').getBoundingClientRect();
                                                         return { left: r.left, top: r.top, width: r.width, height: r.height }; })()`);
    const sides = async (vw, vh, what) => {
      const pad = await rectOf('#pad'), buttons = await rectOf('#buttons');
      const p = await phone.evaluate('gulpoTest.picture()');
      for (const c of await controlRects(phone)) {
        assert.ok(!overlap(c, p), `${what}: "${c.name}" lies over the picture`);
        assert.ok(c.left >= 0 && c.top >= 0 && c.left + c.width <= vw + 0.5 && c.top + c.height <= vh + 0.5,
                  `${what}: "${c.name}" is off the screen`);
      }
      return { pad, buttons, picture: p };
    };
    let at = await sides(390, 844, 'portrait');
    assert.ok(at.pad.left < at.buttons.left, 'the pad is not on the left to begin with');
    await phone.tapButton('Pad on the right');
    await phone.waitFor(`document.body.classList.contains('mirrored')`, 'the controls to mirror');
    await frames(phone, 2);
    at = await sides(390, 844, 'portrait, mirrored');
    assert.ok(at.pad.left > at.buttons.left + at.buttons.width - 1, `the pad is not on the right: ${JSON.stringify(at)}`);
    writeFileSync(join(opt.out, 'phone-mirrored.png'), await phone.screenshot());

    await phone.goto(url);
    await firstFrame(phone);
    await phone.waitFor(`document.body.classList.contains('mirrored')`, 'the mirrored controls after a reload');
    await phone.send('Emulation.setDeviceMetricsOverride', { width: 844, height: 390, deviceScaleFactor: 2, mobile: true,
                                                            screenOrientation: { type: 'landscapePrimary', angle: 90 } });
    await frames(phone, 3);
    at = await sides(844, 390, 'landscape, mirrored');
    assert.ok(at.pad.left >= at.picture.left + at.picture.width, 'in landscape the pad is not right of the picture');
    assert.ok(at.buttons.left + at.buttons.width <= at.picture.left, 'in landscape the buttons are not left of the picture');
    writeFileSync(join(opt.out, 'phone-mirrored-landscape.png'), await phone.screenshot());
    // Back to the usual side, and so kept.
    await phone.tapButton('Pad on the right');
    await phone.waitFor(`localStorage.getItem('gulpo/mirrored') === 'no'`, 'the usual side to be kept');

    await phone.send('Emulation.setDeviceMetricsOverride', portrait);
    await phone.tapButton('Keys');
    await phone.waitFor(`!document.getElementById('keys-panel').hidden`, 'the keys panel to open');
    await phone.tapButton('Key for up');
    await phone.waitFor(`gulpoTest.keys().asking === 'up'`, 'the panel to ask for up');
    writeFileSync(join(opt.out, 'phone-keys-panel.png'), await phone.screenshot());
    await phone.tapButton('Done');
    await phone.waitFor(`gulpoTest.keys().asking === ''`, 'closing the panel to stop asking');
    assert.deepEqual(phone.errors, []);
    await phone.close();
  });

  await check('a changed speed and a saved hi score come back after a reload; the score is read again first', async () => {
    const url = `${server.url}index.html?test`;
    const kept = await freshPage(url);
    assert.deepEqual([(await state(kept)).speed, (await state(kept)).hiscore], [1, 10000], 'not the defaults');
    await kept.press('s');
    await kept.waitFor('gulpoTest.state().speed === 2', 'turbo');
    await kept.press('i');
    await kept.press('1');
    await kept.waitFor('gulpoTest.state().playing', 'the game to start');
    await kept.evaluate('gulpoTest.reachScore(12340)');
    // Reloading leaves the page mid-game: the score is kept as it leaves.
    await kept.goto(url);
    await firstFrame(kept);
    let s = await state(kept);
    assert.deepEqual([s.speed, s.hiscore], [2, 12340], 'the speed or the hi score was lost');
    // A game under the kept settings and hi score is recorded with them:
    // its recording verifies.
    await kept.press('i');
    await kept.press('1');
    await kept.waitFor('gulpoTest.gameTicks() > 10', 'the game tick');
    const recorded = join(opt.out, 'kept-settings.script');
    writeFileSync(recorded, await kept.evaluate('gulpoTest.recording()'));
    try {
      execFileSync(opt.sim, ['--verify', recorded], { stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (error) {
      assert.fail(`the recording under kept settings does not verify (status ${error.status}): ${error.stderr}`);
    }
    await kept.goto(url);
    await firstFrame(kept);
    s = await state(kept);
    assert.match(await kept.evaluate(`localStorage.getItem('gulpo/settings.ini')`), /^speed = turbo$/m);
    // Another tab saves a higher score meanwhile: a lower one does not
    // overwrite it.
    await kept.evaluate(`localStorage.setItem('gulpo/hiscore', '50000')`);
    await kept.press('i');
    await kept.press('1');
    await kept.waitFor('gulpoTest.state().playing', 'the game to start');
    await kept.evaluate('gulpoTest.reachScore(20000)');
    await kept.goto(url);
    await firstFrame(kept);
    s = await state(kept);
    assert.equal(s.hiscore, 50000, 'a lower score overwrote the other tab\'s');
    assert.deepEqual(kept.errors, []);
    await kept.close();
  });

  // [what is stored, the warning expected, what is kept aside]
  const badValues = [
    ['gulpo/hiscore', 'lots', /hiscore: .*starting from 10000/, 'gulpo/hiscore.bad'],
    ['gulpo/settings.ini', 'speed = warp\n', /settings\.ini.* line 1/, null],
  ];
  for (const [key, value, warning, aside] of badValues) {
    await check(`a bad ${key} gives one warning and the defaults`, async () => {
      const bad = await freshPage(`${server.url}index.html?test`,
                                  { prepare: `localStorage.setItem(${JSON.stringify(key)}, ${JSON.stringify(value)})` });
      const s = await state(bad);
      assert.deepEqual([s.speed, s.hiscore, s.enhanced], [1, 10000, true], 'not the defaults');
      assert.equal(bad.errors.length, 1, `warnings: ${JSON.stringify(bad.errors)}`);
      assert.match(bad.errors[0], /^console\.warning: gulpo: warning: /);
      assert.match(bad.errors[0], warning);
      if (aside) assert.equal(await bad.evaluate(`localStorage.getItem(${JSON.stringify(aside)})`), value, `the bad value was lost (${bad.errors[0]})`);
      await bad.close();
    });
  }

  await check('with the server gone and no HTTP cache the page opens from its own store', async () => {
    const own = await serve(opt.web);
    const url = `${own.url}index.html?test`;
    const visit = await freshPage(url);
    await visit.waitFor('navigator.serviceWorker.controller !== null', 'the service worker to take the page');
    await own.stop();
    await visit.send('Network.enable');
    await visit.send('Network.setCacheDisabled', { cacheDisabled: true });
    await visit.goto(url);
    await firstFrame(visit);
    assert.ok(await visit.evaluate('navigator.serviceWorker.controller !== null'), 'not the store\'s page');
    assert.equal((await state(visit)).credits, 0);
    writeFileSync(join(opt.out, 'offline.png'), await visit.screenshot());
    // Every picture and glyph came from the store: a scripted run draws
    // and plays exactly as gulpo-sim does.
    const script = join(opt.cases, 'startup_one_player.script');
    const expected = execFileSync(opt.sim, [script], { maxBuffer: 1 << 28 }).toString('utf8');
    const trace = await visit.evaluate(`gulpoTest.simTrace(${JSON.stringify(readFileSync(script, 'utf8'))})`);
    assert.ok(trace === expected, 'offline, the page\'s trace differs from gulpo-sim\'s');
    assert.deepEqual(visit.errors, []);
    await visit.close();
  });

  await check('a recording opened from a file plays back in place of the game, and a bad one is refused', async () => {
    const watch = await freshPage(`${server.url}index.html?test`);
    const choose = async (path) => {
      const { root } = await watch.send('DOM.getDocument', { depth: -1 });
      const { nodeId } = await watch.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#recording-file' });
      await watch.send('DOM.setFileInputFiles', { nodeId, files: [resolve(path)] });
    };
    const bad = join(opt.out, 'bad.script');
    writeFileSync(bad, 'key I\nwait soon\n');
    await choose(bad);
    const refused = await watch.waitFor(`document.getElementById('status').textContent`, 'a word on the bad file');
    assert.match(refused, /bad\.script cannot be played: line 2/);
    assert.equal(await watch.evaluate('gulpoTest.replaying()'), false);

    const liveTicks = await watch.evaluate('gulpoTest.gameTicks()');
    const before = await canvasPixels(watch);
    await choose(join(opt.cases, 'startup_one_player.script'));
    await watch.waitFor('gulpoTest.replaying()', 'the replay to start').catch(async (e) => {
      throw new Error(`${e.message}; the page says: ${await watch.evaluate("document.getElementById('status').textContent")}`);
    });
    assert.match(await watch.evaluate(`document.getElementById('status').textContent`), /Watching startup_one_player/);
    // The replay's picture: its game started (the maze shows), not the live attract screen.
    const shown = await until(() => canvasPixels(watch), (p) => differingPixels(before, p) > 5000);
    assert.ok(differingPixels(before, shown) > 5000, 'the replay does not show');
    writeFileSync(join(opt.out, 'replay.png'), await watch.screenshot());
    assert.equal((await state(watch)).credits, 0, 'the replay touched the live game');
    await watch.press('Escape');
    await watch.waitFor('!gulpoTest.replaying()', 'Esc to end the replay');
    await watch.waitFor(`gulpoTest.state().credits === 0 && gulpoTest.gameTicks() === ${liveTicks}`, 'the live game as it was');
    assert.deepEqual(watch.errors, []);
    await watch.close();
  });

  await check('a recording saved from the page verifies, and replays in gulpo-sim to the page\'s own trace', async () => {
    const rec = await freshPage(`${server.url}index.html?test`);
    if (!(await rec.evaluate(`typeof Module._gulpo_web_recording === 'function' && gulpoTest.trace() !== null`))) {
      await rec.close();
      throw new Skip('this build of the page keeps no recording or trace of its session');
    }
    const folder = join(opt.out, 'downloads');
    rmSync(folder, { recursive: true, force: true });
    mkdirSync(folder, { recursive: true });
    await browser.send('Browser.setDownloadBehavior',
                       { behavior: 'allow', downloadPath: resolve(folder), browserContextId: rec.context, eventsEnabled: true });
    const saved = new Promise((done) => browser.on(undefined, 'Browser.downloadProgress', (e) => {
      if (e.state === 'completed') done(e);
    }));
    // A short game: a coin, a start, steering, a pause.
    await rec.press('i');
    await rec.press('1');
    await rec.waitFor('gulpoTest.gameTicks() > 20', 'the game tick');
    await rec.keyDown('ArrowLeft');
    await sleep(600);
    await rec.keyUp('ArrowLeft');
    await rec.keyDown('ArrowUp');
    await sleep(400);
    await rec.press('p');
    await sleep(200);
    await rec.press('p');
    await rec.keyUp('ArrowUp');
    await sleep(300);
    // The page hidden, its clock stands still: the trace and the recording
    // end at the same moment.
    const trace = await rec.evaluate(`(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
      return gulpoTest.trace();
    })()`);
    await rec.evaluate(`document.getElementById('save-game').click(), true`);
    await saved;
    const [file] = readdirSync(folder).filter((f) => f.endsWith('.script'));
    assert.ok(file, `no recording in ${folder}`);
    // Saved mid-game, it ends at the save as a quit does, and holds to its stamp.
    let verdict;
    try {
      verdict = execFileSync(opt.sim, ['--verify', join(folder, file)], { stdio: ['ignore', 'pipe', 'pipe'] }).toString('utf8');
    } catch (error) {
      assert.fail(`gulpo-sim --verify refused the page's recording (status ${error.status}): ${error.stderr}`);
    }
    assert.match(verdict, /player 1 scored [\d,]+ at level 1/);
    const replayed = execFileSync(opt.sim, [join(folder, file)], { maxBuffer: 1 << 28 }).toString('utf8');
    assertSameTrace(trace, replayed, 'page.trace');
    assert.deepEqual(rec.errors, []);
    await rec.close();
  });

  await check('a game played to its end is kept: listed after a reload, watched to gulpo-sim\'s trace, downloaded', async () => {
    const url = `${server.url}index.html?test`;
    const games = await freshPage(url);
    assert.deepEqual(await games.evaluate('gulpoTest.keptGames()'), [], 'a fresh page keeps no games');
    // A game left to the chasers ends by itself; expert speed ends it sooner.
    await games.press('s');
    await games.press('s');
    await games.waitFor('gulpoTest.state().speed === 4', 'expert speed');
    await games.press('i');
    await games.press('1');
    await games.waitFor('gulpoTest.state().playing', 'the game to start');
    await games.waitFor('!gulpoTest.state().playing', 'the game to end', 4 * kPatienceMs);
    await games.waitFor(`gulpoTest.keptGames().some((g) => g.name === 'last.script')`, 'the game to be kept');
    await games.goto(url);
    await firstFrame(games);
    assert.deepEqual((await games.evaluate('gulpoTest.keptGames()')).map((g) => g.name), ['last.script'],
                     'after the reload');
    assert.ok(await games.evaluate(`document.querySelector('#kept-list [data-game="last.script"]') !== null`),
              'the kept game is not listed');

    // Watched at 8 times the pace, its trace written in the page's files:
    // the cabinet's buttons give way to the replay's own.
    await games.evaluate(`gulpoTest.traceReplays('/tmp/kept.trace', 8)`);
    await games.evaluate(`document.querySelector('#kept-list [data-game="last.script"]').click(), true`);
    await games.waitFor('gulpoTest.replayState() === 1', 'the kept game to play');
    const shown = (selector) => games.evaluate(`getComputedStyle(document.querySelector(${JSON.stringify(selector)})).display !== 'none'`);
    await games.waitFor(`document.body.classList.contains('replaying')`, 'the replay\'s controls');
    assert.deepEqual([await shown('#buttons [data-key="73"]'), await shown('#buttons [data-key="80"]'),
                      await shown('#buttons [aria-label="Jump 10 seconds on"]'), await shown('#buttons [data-key="27"]')],
                     [false, true, true, true], 'coin hidden; pause, jump and end shown');
    await games.waitFor('gulpoTest.replayState() === 2', 'the kept game to play to its end', 4 * kPatienceMs);
    await games.waitFor(`document.body.classList.contains('replay-ended')`, 'the end\'s controls');
    assert.deepEqual([await shown('#buttons [data-key="82"]'), await shown('#buttons [data-key="74"]')], [true, false],
                     'watch again offered, jump gone');
    const watched = await games.evaluate(`gulpoTest.replayTrace('/tmp/kept.trace')`);
    await games.evaluate(`document.querySelector('#buttons [data-key="27"]').click(), true`);
    await games.waitFor('!gulpoTest.replaying()', 'End to end the replay');

    const folder = join(opt.out, 'kept-downloads');
    rmSync(folder, { recursive: true, force: true });
    mkdirSync(folder, { recursive: true });
    await browser.send('Browser.setDownloadBehavior',
                       { behavior: 'allow', downloadPath: resolve(folder), browserContextId: games.context, eventsEnabled: true });
    const saved = new Promise((done) => browser.on(undefined, 'Browser.downloadProgress', (e) => {
      if (e.state === 'completed') done(e);
    }));
    await games.evaluate(`document.querySelector('#kept-list [data-download="last.script"]').click(), true`);
    await saved;
    const file = join(folder, 'gulpo-last.script');
    let verdict;
    try {
      verdict = execFileSync(opt.sim, ['--verify', file], { stdio: ['ignore', 'pipe', 'pipe'] }).toString('utf8');
    } catch (error) {
      assert.fail(`gulpo-sim --verify refused the kept game (status ${error.status}): ${error.stderr}`);
    }
    assert.match(verdict, /player 1 scored [\d,]+ at level \d+/);
    const replayed = execFileSync(opt.sim, [file], { maxBuffer: 1 << 28 }).toString('utf8');
    assertSameTrace(watched, replayed, 'kept-watched.trace');
    assert.deepEqual(games.errors, []);
    await games.close();
  });

  // The calm picture, the slower pace and the hall of fame: the page's own
  // switches, as C, T and H are between games in the window.

  // Downloads from `p` into a fresh folder; resolves with the file's path
  // once the one download `start` begins has completed.
  const downloadFrom = async (p, name, start) => {
    const folder = join(opt.out, name);
    rmSync(folder, { recursive: true, force: true });
    mkdirSync(folder, { recursive: true });
    await browser.send('Browser.setDownloadBehavior',
                       { behavior: 'allow', downloadPath: resolve(folder), browserContextId: p.context, eventsEnabled: true });
    const saved = new Promise((done) => browser.on(undefined, 'Browser.downloadProgress', (e) => {
      if (e.state === 'completed') done(e);
    }));
    await start();
    await saved;
    const [file] = readdirSync(folder).filter((f) => f.endsWith('.script'));
    assert.ok(file, `no recording in ${folder}`);
    return join(folder, file);
  };
  const verify = (file) => {
    try {
      return execFileSync(opt.sim, ['--verify', file], { stdio: ['ignore', 'pipe', 'pipe'] }).toString('utf8');
    } catch (error) {
      return assert.fail(`gulpo-sim --verify refused ${file} (status ${error.status}): ${error.stderr}`);
    }
  };
  const switches = (p) => p.evaluate('gulpoTest.switches()');
  let pacedGame = null;  // the paced game's recording, for the hall of fame

  await check('a game at 70 % pace runs the page\'s clock slower, is kept as pace = 70, and its recording verifies naming it', async () => {
    const paced = await freshPage(`${server.url}index.html?test`);
    await paced.evaluate(`(() => { const s = document.getElementById('pace'); s.value = '70';
                                   s.dispatchEvent(new Event('change')); return true; })()`);
    await paced.waitFor(`gulpoTest.switches().pace === 70`, 'the pace chooser');
    await paced.waitFor(`/^pace = 70$/m.test(localStorage.getItem('gulpo/settings.ini') || '')`, 'the pace to be kept');
    // T steps it down, and round to full pace and down again.
    const paces = [];
    for (let i = 0; i < 6; ++i) {
      await paced.press('t');
      paces.push((await until(() => switches(paced), (s) => s.pace !== (paces.at(-1) ?? 70))).pace);
    }
    assert.deepEqual(paces, [60, 50, 100, 90, 80, 70], 'T between games');
    await paced.press('i');
    await paced.press('1');
    await paced.waitFor('gulpoTest.gameTicks() > 20', 'the game tick');
    assert.equal(await paced.evaluate(`document.getElementById('pace').disabled`), true, 'the pace changes during a game');
    await paced.press('t');
    // The page's clock gains 70 ms for each 100 of the real one.
    const rate = await paced.evaluate(`new Promise((done) => {
      const from = { real: performance.now(), game: gulpoTest.state().clock };
      setTimeout(() => done((gulpoTest.state().clock - from.game) / (performance.now() - from.real)), 2000);
    })`);
    assert.ok(Math.abs(rate - 0.7) < 0.01, `the page's clock ran at ${rate.toFixed(3)} of the real one`);
    assert.equal((await switches(paced)).pace, 70, 'T changed the pace during a game');
    await paced.keyDown('ArrowLeft');
    await sleep(600);
    await paced.keyUp('ArrowLeft');
    const file = await downloadFrom(paced, 'paced-downloads', () => paced.evaluate(`document.getElementById('save-game').click(), true`));
    pacedGame = readFileSync(file, 'utf8');
    assert.match(pacedGame, /^# pace: 70$/m);
    assert.match(verify(file), /played at 70% pace/);
    assert.deepEqual(paced.errors, []);
    await paced.close();
  });

  await check('the calm switch and C change only the picture: the session replays in gulpo-sim to the page\'s trace', async () => {
    const calm = await freshPage(`${server.url}index.html?test`,
                                 { metrics: { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false } });
    await calm.evaluate(`document.querySelector('#options summary').click(), true`);
    await calm.waitFor(`document.getElementById('calm').getClientRects().length > 0`, 'the options to open');
    await calm.evaluate(`document.getElementById('calm').click(), true`);
    await calm.waitFor(`gulpoTest.switches().calm`, 'the calm switch');
    assert.equal(await calm.evaluate(`document.getElementById('calm').getAttribute('aria-checked')`), 'true');
    await calm.waitFor(`/^calm = yes$/m.test(localStorage.getItem('gulpo/settings.ini') || '')`, 'the calm picture to be kept');
    const small = await calm.evaluate(`Array.from(document.querySelectorAll('#options button, #options select, #options summary'))
      .map((b) => ({ name: b.id || b.textContent, height: b.getBoundingClientRect().height })).filter((b) => b.height < 44)`);
    assert.deepEqual(small, [], 'the options are too small for a finger');
    writeFileSync(join(opt.out, 'options-desktop.png'), await calm.screenshot());
    await calm.press('c');
    await calm.waitFor(`!gulpoTest.switches().calm`, 'C to bring the full picture back');
    await calm.press('c');
    await calm.waitFor(`gulpoTest.switches().calm`, 'C to calm it again');
    await calm.press('i');
    await calm.press('1');
    await calm.waitFor('gulpoTest.gameTicks() > 20', 'the game tick');
    await calm.keyDown('ArrowUp');
    await sleep(500);
    // The switch works during a game too: it touches no tick.
    await calm.evaluate(`document.getElementById('calm').click(), true`);
    await calm.waitFor(`!gulpoTest.switches().calm`, 'the switch to turn it off');
    await sleep(300);
    await calm.keyUp('ArrowUp');
    const { trace, recording } = await calm.evaluate(`(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
      return { trace: gulpoTest.trace(), recording: gulpoTest.recording() };
    })()`);
    assert.doesNotMatch(recording, /^key C$/m, 'C reached the game');
    const file = join(opt.out, 'calm.script');
    writeFileSync(file, recording);
    verify(file);
    const replayed = execFileSync(opt.sim, [file], { maxBuffer: 1 << 28 }).toString('utf8');
    assertSameTrace(trace, replayed, 'calm.trace');
    assert.deepEqual(calm.errors, []);
    await calm.close();
  });

  await check('the hall of fame opens by H and by its button, lists a kept best as the game does, and watches it', async () => {
    if (pacedGame === null) throw new Skip('the paced game was not saved');
    // The paced game, kept as a best of an earlier visit.
    const best = 'best-20261214-100000-1230.script';
    const prepare = `new Promise((done, fail) => {
      const open = indexedDB.open('gulpo', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('games');
      open.onsuccess = () => {
        const tx = open.result.transaction('games', 'readwrite');
        tx.objectStore('games').put(new TextEncoder().encode(${JSON.stringify(pacedGame)}), '${best}');
        tx.oncomplete = () => { open.result.close(); done(true); };
        tx.onerror = () => fail(tx.error);
      };
      open.onerror = () => fail(open.error);
    })`;
    const fame = await freshPage(`${server.url}index.html?test`, { prepare });
    const listed = await fame.evaluate(`document.querySelector('#kept-list li').textContent`);
    assert.match(listed, /^1,230, level 1, NORMAL 70%, 2026-12-14, \d+:\d\d/, 'the kept list in the hall of fame\'s words');
    const before = await canvasPixels(fame);
    await fame.press('h');
    await fame.waitFor('gulpoTest.switches().fame', 'H to open the hall of fame');
    await fame.waitFor(`document.body.classList.contains('fame')`, 'the hall of fame\'s buttons');
    await frames(fame, 3);
    const shownFame = await canvasPixels(fame);
    assert.ok(differingPixels(before, shownFame) > 5000, 'the hall of fame does not show');
    // Its lines are drawn in the page's glyphs too, not only its title.
    const firstLine = { x: 0, y: 130, w: kWidth, h: 24 };
    assert.ok(differingPixels(new Uint32Array(kWidth * kHeight), shownFame, firstLine) > 300, 'the best\'s line is blank');
    writeFileSync(join(opt.out, 'hall-of-fame-desktop.png'), await fame.screenshot());
    const shown = (selector) => fame.evaluate(`Array.from(document.querySelectorAll(${JSON.stringify(selector)}))
      .filter((b) => b.getClientRects().length > 0).map((b) => b.textContent)`);
    assert.deepEqual(await shown('#buttons button'), ['\u25B2 Up', '\u25BC Down', 'Watch', 'Back'], 'its own buttons');
    await fame.press('Escape');
    await fame.waitFor('!gulpoTest.switches().fame', 'Esc to go back');
    await fame.evaluate(`document.getElementById('fame').click(), true`);
    await fame.waitFor('gulpoTest.switches().fame', 'the button to open the hall of fame');
    assert.equal(await state(fame).then((s) => s.credits), 0);
    await fame.evaluate(`gulpoTest.traceReplays('/tmp/fame.trace', 8)`);
    await fame.evaluate(`Array.from(document.querySelectorAll('#buttons [data-fame]')).find((b) => b.textContent === 'Watch').click(), true`);
    await fame.waitFor('gulpoTest.replayState() !== 0', 'the kept best to play');
    assert.equal((await switches(fame)).fame, false, 'the hall of fame stayed over the replay');
    assert.match(await fame.evaluate(`document.getElementById('status').textContent`), /^Watching best-.*70% pace/);
    await fame.waitFor('gulpoTest.replayState() === 2', 'the kept best to play to its end', 4 * kPatienceMs);
    const watched = await fame.evaluate(`gulpoTest.replayTrace('/tmp/fame.trace')`);
    const file = join(opt.out, best);
    writeFileSync(file, pacedGame);
    const replayed = execFileSync(opt.sim, [file], { maxBuffer: 1 << 28 }).toString('utf8');
    assert.ok(replayed === watched, 'the best watched from the hall of fame is not gulpo-sim\'s trace of it');
    await fame.press('Escape');
    await fame.waitFor('!gulpoTest.replaying()', 'Esc to end the replay');
    assert.deepEqual(fame.errors, []);
    await fame.close();

    // On a phone: the hall of fame by touch, in the page's words.
    const portrait = { width: 390, height: 844, deviceScaleFactor: 2, mobile: true,
                       screenOrientation: { type: 'portraitPrimary', angle: 0 } };
    const phone = await freshPage(`${server.url}index.html?test`, { metrics: portrait, touch: true, prepare });
    await phone.tapButton('Hall of fame');
    await phone.waitFor('gulpoTest.switches().fame', 'a tap to open the hall of fame');
    await phone.waitFor(`document.body.classList.contains('fame')`, 'the hall of fame\'s buttons');
    await frames(phone, 3);
    const controls = await controlRects(phone);
    assert.deepEqual(controls.map((c) => c.name), ['The game above', 'The game below', 'Watch', 'Back']);
    const picture = await phone.evaluate('gulpoTest.picture()');
    for (const c of controls) {
      assert.ok(!overlap(c, picture), `"${c.name}" lies over the picture`);
      assert.ok(c.height >= 44, `"${c.name}" is too small for a thumb`);
    }
    writeFileSync(join(opt.out, 'hall-of-fame-phone.png'), await phone.screenshot());
    await phone.tapButton('Back');
    await phone.waitFor('!gulpoTest.switches().fame', 'Back to go back');
    assert.deepEqual(phone.errors, []);
    await phone.close();
  });

  await check('a browser that refuses to keep games says so once, and the page plays on', async () => {
    const p = await browser.newPage({ isolated: true });
    await p.send('Emulation.setFocusEmulationEnabled', { enabled: true });
    await p.send('Page.addScriptToEvaluateOnNewDocument',
                 { source: `indexedDB.open = () => { throw new DOMException('refused in private mode', 'SecurityError'); };` });
    await p.goto(`${server.url}index.html?test`);
    await firstFrame(p);
    assert.match(await p.evaluate(`document.getElementById('status').textContent`),
                 /^The browser keeps no games for this page \(refused in private mode\)/);
    await p.press('i');
    await p.press('1');
    await p.waitFor('gulpoTest.state().playing', 'the game to start');
    assert.equal(p.errors.length, 1, `warnings: ${JSON.stringify(p.errors)}`);
    assert.match(p.errors[0], /^console\.warning: gulpo: warning: The browser keeps no games/);
    await p.close();
  });

  await check('without a board the page offers no submit; the name is kept and typing it plays no key', async () => {
    const alone = await freshPage(`${server.url}index.html?test`,
                                  { prepare: `localStorage.setItem('gulpo/board-name', 'Ada <b>x</b>')` });
    await alone.waitFor('gulpoTest.board() !== null', 'the page to look for a board');
    assert.equal(await alone.evaluate('gulpoTest.board()'), false, 'a plain web server taken for a board');
    assert.equal(await alone.evaluate(`document.getElementById('board').hidden`), true, 'a submit with no board');
    assert.equal(await alone.evaluate(`document.getElementById('board-name').value`), 'Ada <b>x</b>', 'the name was lost');
    // The field offered as a board would offer it, and typed in: the keys
    // are the field's, none of them the game's.
    await alone.evaluate('gulpoTest.offerTheBoard(), true');
    await alone.waitFor(`!document.getElementById('board').hidden`, 'the offer to submit');
    await alone.evaluate(`(() => { const n = document.getElementById('board-name');
                                   n.value = ''; n.focus(); return true; })()`);
    for (const k of ['i', '1', 'm', 'p', 'e', 's']) await alone.press(k);
    await alone.evaluate(`document.getElementById('board-name').blur(), true`);
    assert.equal(await alone.evaluate(`document.getElementById('board-name').value`), 'i1mpes');
    const s = await state(alone);
    assert.deepEqual([s.credits, s.playing, s.muted, s.speed, s.enhanced], [0, false, false, 1, true], 'a typed key reached the game');
    assert.equal(await alone.evaluate(`localStorage.getItem('gulpo/board-name')`), 'i1mpes', 'the new name was not kept');
    assert.deepEqual(alone.errors, []);
    await alone.close();
  });

  await check('"?watch=" plays a recording of the page\'s own site, and says why it plays no other', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'gulpo-page-'));
    cpSync(opt.web, folder, { recursive: true });
    mkdirSync(join(folder, 'games'));
    cpSync(join(opt.cases, 'startup_one_player.script'), join(folder, 'games', 'one.script'));
    // The same session stamped, as the window keeps it, and the stamped
    // one with an input changed.
    const stamped = join(folder, 'games', 'stamped.script');
    execFileSync(opt.sim, ['--stamp', stamped, join(opt.cases, 'startup_one_player.script')]);
    const edited = readFileSync(stamped, 'utf8').replace(/^wait (\d+)$/m, (_, ms) => `wait ${Number(ms) + 1}`);
    assert.notEqual(edited, readFileSync(stamped, 'utf8'), 'no wait to edit');
    writeFileSync(join(folder, 'games', 'edited.script'), edited);
    const own = await serve(folder);
    try {
      // [what follows ?watch=, what the page says, whether it plays]
      const cases = [
        ['games/one.script', /^Watching \/games\/one\.script\. It is not verified: it carries no stamp/, true],
        ['games/stamped.script', /^Watching \/games\/stamped\.script\. Verified: player 1 scored [\d,]+ at level 1 in [\d,]+ ticks\.$/, true],
        ['games/edited.script', /^Watching \/games\/edited\.script\. It does not verify: it departs /, true],
        ['/games/none.script', /cannot be fetched: the site answered 404/, false],
        ['http://127.0.0.2:9/one.script', /^Only a recording from this site plays here, not one from http:\/\/127\.0\.0\.2:9\.$/, false],
        ['http://[bad', /is no address/, false],
      ];
      for (const [wanted, said, plays] of cases) {
        const visit = await freshPage(`${own.url}index.html?test&watch=${encodeURIComponent(wanted)}`);
        const status = await visit.waitFor(`document.getElementById('status').textContent`, `a word on ${wanted}`);
        assert.match(status, said, wanted);
        if (plays) await visit.waitFor('gulpoTest.replaying()', 'the replay to start');
        else assert.equal(await visit.evaluate('gulpoTest.replaying()'), false, wanted);
        assert.deepEqual(visit.errors.filter((e) => !/404/.test(e)), [], wanted);
        await visit.close();
      }
    } finally {
      await own.stop();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  await check('a game played on the page served by the board goes on the board, and its entry plays back', async () => {
    if (!opt.board) throw new Skip('no --board GULPO_BOARD given: the board\'s submit flow is not tried');
    const board = await startBoard(opt.board, opt.web);
    try {
      const play = await freshPage(`${board.url}/play/?test`);
      await play.waitFor('gulpoTest.board() !== null', 'the page to look for its board');
      assert.equal(await play.evaluate('gulpoTest.board()'), true, 'the page did not find its board');
      assert.equal(await play.evaluate(`document.getElementById('board').hidden`), true, 'a submit before any game');
      // A game to its end: Gulpo stands still until he is caught for good.
      await play.press('i');
      await play.press('1');
      await play.waitFor('gulpoTest.state().playing', 'the game to start');
      await play.waitFor('!gulpoTest.state().playing', 'the game to end');
      await play.waitFor(`!document.getElementById('board').hidden`, 'the offer to submit');
      const answer = async () => {
        await play.evaluate(`document.getElementById('status').textContent = '', true`);
        await play.evaluate(`document.getElementById('submit-game').click(), true`);
        return play.waitFor(`(() => { const t = document.getElementById('status').textContent;
                                      return t !== '' && !/^Sending/.test(t) && t; })()`, 'the board\'s answer');
      };
      await play.evaluate(`document.getElementById('board-name').value = ' <i>Ada</i> ', true`);
      assert.match(await answer(), /^Verified and on the board at rank 1 \(normal\): <i>Ada<\/i>, [\d,]+ at level 1\.$/);
      writeFileSync(join(opt.out, 'board-submitted.png'), await play.screenshot());
      assert.equal(await play.evaluate(`localStorage.getItem('gulpo/board-name')`), '<i>Ada</i>', 'the name was not kept');
      assert.match(await answer(), /already on the board/, 'the same game twice');
      const list = await play.evaluate(`fetch('/api/v1/board?speed=normal').then((r) => r.json())`);
      assert.equal(list.entries.length, 1, JSON.stringify(list));
      assert.equal(list.entries[0].name, '<i>Ada</i>');
      const watch = await freshPage(`${board.url}/play/?test&watch=/api/v1/games/${list.entries[0].id}/recording`);
      await watch.waitFor('gulpoTest.replaying()', 'the entry to play');
      assert.match(await watch.waitFor(`document.getElementById('status').textContent`, 'a word on the entry'),
                   /^Watching \/api\/v1\/games\/.*\. Verified: /);
      writeFileSync(join(opt.out, 'board-watch.png'), await watch.screenshot());
      assert.deepEqual(play.errors, []);
      assert.deepEqual(watch.errors, []);
      await play.close();
      await watch.close();
    } finally {
      await board.stop();
    }
  });

  await check('a new build\'s files replace the old ones whole', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'gulpo-page-'));
    cpSync(opt.web, folder, { recursive: true });
    const own = await serve(folder);
    try {
      const url = `${own.url}index.html?test`;
      const visit = await freshPage(url);
      await visit.waitFor('navigator.serviceWorker.controller !== null', 'the service worker to take the page');
      const [before] = await visit.evaluate('caches.keys()');
      // The next build: another page, and so another version of the store.
      const page2 = readFileSync(join(folder, 'index.html'), 'utf8').replace('<title>Gulpo</title>', '<title>Gulpo, rebuilt</title>');
      writeFileSync(join(folder, 'index.html'), page2);
      const worker = readFileSync(join(folder, 'sw.js'), 'utf8');
      writeFileSync(join(folder, 'sw.js'), worker.replace(/const kVersion = '[^']*'/, "const kVersion = 'next'"));
      await visit.evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)');
      await visit.waitFor(`caches.keys().then((k) => k.join() === 'gulpo-next')`, 'the new store to replace the old');
      await visit.goto(url);
      await firstFrame(visit);
      assert.equal(await visit.evaluate('document.title'), 'Gulpo, rebuilt', `still the old page (store ${before})`);
      assert.deepEqual(visit.errors, []);
      await visit.close();
    } finally {
      await own.stop();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  await check('nothing went wrong in the page', async () => {
    assert.deepEqual(page.errors, []);
  });
} finally {
  await browser.close();
  server.stop();
}

const failed = results.filter((r) => !r.ok).length;
const skipped = results.filter((r) => r.skipped).length;
console.log(`${results.length - failed - skipped} passed, ${skipped} skipped, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
