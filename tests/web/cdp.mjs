// A small client of Chromium's DevTools protocol over --remote-debugging-pipe
// (file descriptors 3 and 4, messages ended by a NUL byte): enough to open a
// page, run script in it, type on it and photograph it, with nothing from
// npm.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// How long a wait on the page may take before it counts as a failure:
// generous, since the tests must hold on a machine busy with other work.
export const kPatienceMs = 120000;

export const kChromiumFlags = [
  '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // Keep animation frames and timers running at full pace however the
  // headless window is seen.
  '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows',
];

export class Browser {
  static async launch(executable, { width = 1400, height = 1200 } = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'gulpo-chromium-'));
    const args = [...kChromiumFlags, `--user-data-dir=${profile}`, `--window-size=${width},${height}`,
                  '--remote-debugging-pipe', 'about:blank'];
    const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: true });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Map();  // "sessionId method" -> [callback]
    this.stderr = '';
    this.exited = false;
    child.stderr.on('data', (d) => { this.stderr = (this.stderr + d).slice(-4000); });
    child.on('exit', (code, signal) => {
      this.exited = true;
      for (const { reject } of this.pending.values()) {
        reject(new Error(`Chromium ended (${code ?? signal}) before it answered:\n${this.stderr}`));
      }
      this.pending.clear();
    });
    let buffered = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        this.receive(JSON.parse(buffered.subarray(0, end).toString('utf8')));
        buffered = buffered.subarray(end + 1);
      }
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiting) return;
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const callback of this.listeners.get(`${message.sessionId ?? ''} ${message.method}`) ?? []) {
      callback(message.params);
    }
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.exited) return Promise.reject(new Error(`Chromium has ended:\n${this.stderr}`));
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  on(sessionId, method, callback) {
    const key = `${sessionId ?? ''} ${method}`;
    if (!this.listeners.has(key)) this.listeners.set(key, []);
    this.listeners.get(key).push(callback);
  }

  // A page; `isolated`: in a browser context of its own (its own storage,
  // service workers and cache), as a first visit from another browser.
  async newPage({ isolated = false } = {}) {
    const context = isolated ? (await this.send('Target.createBrowserContext')).browserContextId : undefined;
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', browserContextId: context });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId, context);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    return page;
  }

  async close() {
    if (!this.exited) {
      const ended = new Promise((resolve) => this.child.once('exit', resolve));
      this.send('Browser.close').catch(() => {});
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
      await ended;
      clearTimeout(timer);
    }
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// Key names as the protocol wants them: what the key types, where it sits,
// and its Windows key code.
const kKeys = {
  ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
  ArrowUp: { code: 'ArrowUp', keyCode: 38 },
  ArrowRight: { code: 'ArrowRight', keyCode: 39 },
  ArrowDown: { code: 'ArrowDown', keyCode: 40 },
  Escape: { code: 'Escape', keyCode: 27 },
};

function describeKey(key) {
  if (kKeys[key]) return { key, ...kKeys[key] };
  if (/^[a-z]$/i.test(key)) return { key, code: `Key${key.toUpperCase()}`, keyCode: key.toUpperCase().charCodeAt(0), text: key };
  if (/^[0-9]$/.test(key)) return { key, code: `Digit${key}`, keyCode: key.charCodeAt(0), text: key };
  throw new Error(`no key named ${key}`);
}

export class Page {
  constructor(browser, sessionId, targetId, context) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.context = context;
    this.errors = [];
    browser.on(sessionId, 'Runtime.exceptionThrown', (p) => {
      this.errors.push(p.exceptionDetails.exception?.description ?? p.exceptionDetails.text);
    });
    browser.on(sessionId, 'Runtime.consoleAPICalled', (p) => {
      if (p.type === 'error' || p.type === 'warning') {
        this.errors.push(`console.${p.type}: ` + p.args.map((a) => a.value ?? a.description).join(' '));
      }
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  async close() {
    await this.browser.send('Target.closeTarget', { targetId: this.targetId });
    if (this.context) await this.browser.send('Target.disposeBrowserContext', { browserContextId: this.context });
  }

  async goto(url) {
    const loaded = new Promise((resolve) => this.browser.on(this.sessionId, 'Page.loadEventFired', resolve));
    const result = await this.send('Page.navigate', { url });
    if (result.errorText) throw new Error(`cannot open ${url}: ${result.errorText}`);
    await loaded;
  }

  // The value of a script expression (promises awaited), as JSON.
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) {
      throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    }
    return result.value;
  }

  // Retries until the expression holds or a deadline far beyond what a
  // quiet machine needs: a machine busy with other work is slow, not wrong.
  async waitFor(expression, what, timeoutMs = kPatienceMs) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async keyDown(name) {
    const k = describeKey(name);
    await this.send('Input.dispatchKeyEvent', {
      type: k.text ? 'keyDown' : 'rawKeyDown', key: k.key, code: k.code, text: k.text,
      windowsVirtualKeyCode: k.keyCode, nativeVirtualKeyCode: k.keyCode,
    });
  }

  async keyUp(name) {
    const k = describeKey(name);
    await this.send('Input.dispatchKeyEvent', {
      type: 'keyUp', key: k.key, code: k.code, windowsVirtualKeyCode: k.keyCode, nativeVirtualKeyCode: k.keyCode,
    });
  }

  async press(name) {
    await this.keyDown(name);
    await this.keyUp(name);
  }

  // A finger's touch at the centre of the button of that accessible name
  // (as a screen reader names it), down and up.
  async tapButton(name) {
    const { x, y } = await this.centreOf(name);
    await this.touch('touchStart', x, y);
    await this.touch('touchEnd', x, y);
  }

  async centreOf(name) {
    const { root } = await this.send('DOM.getDocument', { depth: 0 });
    const { nodes } = await this.send('Accessibility.queryAXTree',
                                      { nodeId: root.nodeId, accessibleName: name, role: 'button' });
    const shown = nodes.filter((n) => !n.ignored && n.backendDOMNodeId !== undefined);
    if (shown.length !== 1) throw new Error(`${shown.length} buttons named "${name}"`);
    const { model } = await this.send('DOM.getBoxModel', { backendNodeId: shown[0].backendDOMNodeId });
    const q = model.border;  // four corners, x and y each
    return { x: (q[0] + q[2] + q[4] + q[6]) / 4, y: (q[1] + q[3] + q[5] + q[7]) / 4 };
  }

  // `at`: when the touch happened, in seconds since the epoch (now if not given).
  async touch(type, x, y, at = undefined) {
    await this.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }],
                                                  ...(at === undefined ? {} : { timestamp: at }) });
  }

  // A finger drawn from (x, y) by (dx, dy) in a few steps a frame apart,
  // then held still a moment before it lifts. Lifted while still moving it
  // would fling, and the browser drops the next tap as the one that stops
  // the fling. The events carry those moments, just past, so nothing waits.
  async swipe(x, y, dx, dy, steps = 6) {
    const kFrameS = 0.016, kRestS = 0.2;
    let at = Date.now() / 1000 - steps * kFrameS - kRestS;
    await this.touch('touchStart', x, y, at);
    for (let i = 1; i <= steps; ++i) {
      at += kFrameS;
      await this.touch('touchMove', x + (dx * i) / steps, y + (dy * i) / steps, at);
    }
    await this.touch('touchEnd', x + dx, y + dy, at + kRestS);
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }
}
