// The page's main-thread time beside its floor's (bench/page_floor.html),
// measured at the same time in two headless Chromiums of their own, while a
// game plays and on the attract screen, at three sizes: whole steps of the
// picture (1400 x 1250), a desktop window that is not a whole step
// (1280 x 800) and a phone (412 x 915 at 2.625 device pixels a CSS pixel,
// touch only, portrait). The time is the renderer's main-thread task time
// (Performance.getMetrics' TaskDuration) over the same interval.
//
//   node bench/page_bench.mjs --web BUILD-WEB [--chromium PATH] [--runs N]
//        [--play-seconds S] [--idle-seconds S] [--sizes whole,desktop,phone]
//
// Prints one line a measurement: "SIZE MODE PAGE_S FLOOR_S INTERVAL_S"
// (seconds of main-thread work, and the interval they were measured over);
// bench/perf.sh turns them into ratios. Lines starting with '#' say what
// happened; errors go to stderr and end the run with status 1.

import { createServer } from 'node:http';
import { readFileSync, statSync } from 'node:fs';
import { dirname, extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { Browser } from '../tests/web/cdp.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { values: opt } = parseArgs({
  options: {
    web: { type: 'string' }, chromium: { type: 'string', default: '/usr/bin/chromium' },
    runs: { type: 'string', default: '1' }, 'play-seconds': { type: 'string', default: '20' },
    'idle-seconds': { type: 'string', default: '10' }, sizes: { type: 'string', default: 'whole,desktop,phone' },
  },
});
if (!opt.web) {
  console.error('usage: node page_bench.mjs --web BUILD-WEB [--chromium PATH] [--runs N] ...');
  process.exit(2);
}

const kSizes = {
  whole: { width: 1400, height: 1250, deviceScaleFactor: 1, mobile: false },
  desktop: { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false },
  phone: { width: 412, height: 915, deviceScaleFactor: 2.625, mobile: true,
           screenOrientation: { type: 'portraitPrimary', angle: 0 } },
};
// Warm-ups: the page's files and first frames; a game's coin, start and intro.
const kWarmIdleMs = 3000, kWarmPlayMs = 5000;

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                 '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png' };

// The built page, and the floor page at /floor.html, on 127.0.0.1.
function serve(folder) {
  const floor = readFileSync(join(here, 'page_floor.html'));
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    let body = null;
    if (path === '/floor.html') {
      body = floor;
    } else if (!path.includes('..')) {
      const file = join(folder, path === '/' ? 'index.html' : path);
      try {
        if (statSync(file).isFile()) body = readFileSync(file);
      } catch (error) {
        body = null;
      }
    }
    if (body === null) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[extname(path)] ?? 'application/octet-stream',
                              'Cache-Control': 'no-store' });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function taskSeconds(page) {
  const { metrics } = await page.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

async function open(browser, url, size) {
  const page = await browser.newPage();
  await page.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await page.send('Emulation.setDeviceMetricsOverride', size);
  if (size.mobile) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.send('Performance.enable');
  await page.goto(url);
  return page;
}

// The player, until told to stop: a coin and a start now and then, the
// arrows held in turn; on a phone by the page's own buttons and pad, so the
// page stays in its touch layout.
async function play(page, phone, playing) {
  const hold = async (name, ms) => {
    if (!phone) {
      await page.keyDown(name);
      await sleep(ms);
      await page.keyUp(name);
      return;
    }
    const { x, y } = await page.centreOf(name);
    await page.touch('touchStart', x, y);
    await sleep(ms);
    await page.touch('touchEnd', x, y);
  };
  const arrows = phone ? ['Left', 'Up', 'Right', 'Down'] : ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown'];
  while (playing.on) {
    if (phone) {
      await page.tapButton('Insert coin');
      await page.tapButton('1 player');
    } else {
      await page.press('i');
      await page.press('1');
    }
    for (const arrow of arrows) {
      if (!playing.on) break;
      await hold(arrow, 500);
    }
  }
}

// One size: the attract screen, then a game.
async function measureSize(browsers, url, name, size) {
  const game = await open(browsers.game, `${url}index.html?test`, size);
  const floor = await open(browsers.floor, `${url}floor.html`, size);
  await game.waitFor(`typeof gulpoTest !== 'undefined' && gulpoTest.firstFrameMs() !== undefined`, 'the first frame');
  const phone = size.mobile === true;
  if (phone && !(await game.evaluate(`document.body.classList.contains('touch')`))) {
    throw new Error('the phone page is not in its touch layout');
  }
  const lines = [];
  for (const mode of ['idle', 'play']) {
    const picture = await game.evaluate('gulpoTest.picture()');
    await floor.evaluate(`floorShow(${picture.width}, ${picture.height}, '${mode}')`);
    const playing = { on: mode === 'play' };
    const player = playing.on ? play(game, phone, playing) : Promise.resolve();
    await sleep(playing.on ? kWarmPlayMs : kWarmIdleMs);
    if (playing.on) await game.waitFor('gulpoTest.state().playing', 'a game to start');
    const g0 = await taskSeconds(game), f0 = await taskSeconds(floor), t0 = performance.now();
    await sleep(1000 * Number(playing.on ? opt['play-seconds'] : opt['idle-seconds']));
    const g1 = await taskSeconds(game), f1 = await taskSeconds(floor), t1 = performance.now();
    playing.on = false;
    await player;
    const line = `${name} ${mode} ${(g1 - g0).toFixed(4)} ${(f1 - f0).toFixed(4)} ${((t1 - t0) / 1000).toFixed(2)}`;
    console.log(line);
    lines.push(line);
    console.log(`# ${name} ${mode}: the picture ${picture.width.toFixed(1)} x ${picture.height.toFixed(1)} CSS px ` +
                `at ${picture.ratio}x, ${picture.smooth ? 'smoothed' : 'whole steps'}, canvases shown: ${picture.shown.join(', ')}` +
                `${picture.drawn ? ` (${picture.drawn})` : ''}`);
  }
  if (game.errors.length > 0) throw new Error(`the page reported: ${game.errors.join('; ')}`);
  await game.close();
  await floor.close();
  return lines;
}

const server = await serve(opt.web);
const url = `http://127.0.0.1:${server.address().port}/`;
const browsers = {};
try {
  browsers.game = await Browser.launch(opt.chromium);
  browsers.floor = await Browser.launch(opt.chromium);
  for (let run = 0; run < Number(opt.runs); ++run) {
    for (const name of opt.sizes.split(',')) {
      if (!kSizes[name]) throw new Error(`no size named ${name} (whole, desktop, phone)`);
      await measureSize(browsers, url, name, kSizes[name]);
    }
  }
} catch (error) {
  console.error(`page_bench: ${error.message || error}`);
  process.exitCode = 1;
} finally {
  for (const b of Object.values(browsers)) await b.close();
  server.close();
}
