// The page around the game (web_main.cpp): it fetches the game's files into
// the program's file system before the program starts, sizes the picture to
// the room it has, draws the frames the program hands it, plays sounds
// through Web Audio once the player has pressed a key or touched the page
// (browsers allow sound only then) and pauses them while the page is hidden.
// It offers touch controls (buttons, a direction pad, swipes on the play
// field) while the player uses touch, on either hand, a panel of the
// player's own keys, mirrors the kept hi score and
// settings between localStorage and the program's files, keeps the games
// the program chose to keep (the last and the best) in IndexedDB, lists
// them to watch or download, and registers the
// service worker that keeps the page for offline visits. Served by a
// hi-score board (gulpo-board), it offers to submit a game to it; opened
// with "?watch=ADDRESS" it plays the recording there (of the page's own
// site only). Opened with "?test" it also offers the browser test its hooks.

var Module = typeof Module !== 'undefined' ? Module : {};

Module.gulpoPage = (function () {
  'use strict';
  const kWidth = 455, kHeight = 553;
  const kFolder = '/gulpo';
  // Every file the game reads, as `make web` ships it: packed with gzip.
  const kPictures = ['gulpopics.bmp', 'gulpopicsold.bmp', 'level1.bmp', 'levelold.bmp', 'title.bmp'];
  const kSounds = ['eatpill', 'fruiteat', 'ghosteat', 'killed', 'extralife', 'startMusic', 'startMusicold'];
  const kGlyphs = 'tahoma.glyphs';
  // Where web_kept.h reads the kept files, and their names in localStorage.
  const kKeptFolder = '/localStorage';
  const kKeptPrefix = 'gulpo/';
  // Where web_kept.h's PageGames keeps games, and where IndexedDB keeps
  // them between visits: one record a file, by its name.
  const kGamesFolder = '/keptGames';
  const kGamesDb = 'gulpo', kGamesStore = 'games';
  // Whether the touch controls are mirrored, in localStorage.
  const kMirroredKey = 'gulpo/mirrored';
  // Whole steps are kept while they fill at least this much of the room
  // across its tighter side; below it the picture is smoothed to fill it.
  const kWholeStepFill = 0.85;
  // How far a finger moves on the play field before it counts as a swipe.
  const kSwipePx = 24;
  // The sides beside the picture in landscape: room for the pad and buttons.
  const kSideTouchPx = 176, kSideKeysPx = 120;
  // How many of the latest sounds' names the page remembers for its test
  // hooks: a page left on the attract screen for a day plays thousands.
  const kPlayedKept = 64;
  const kHelp = {
    keys: 'Keys: I coin, 1 or 2 start, arrows steer, P pause, M sound; between games E graphics, S speed, ' +
          'C calm picture, T pace, H hall of fame; Esc leaves fullscreen',
    touch: 'Insert coin, then 1 player. Swipe on the maze or use the pad to steer.',
  };

  const page = {
    canvas: null,
    context: null,
    betweenGames: null,  // the controls shown only between games
    pauseButton: null,
    offscreen: false,    // the canvas handed its drawing to an OffscreenCanvas (pictureSurface)
    smoothed: false,     // the picture is scaled by other than whole steps, smoothed
    image: null,         // the frame in the program's memory, as an ImageData over it
    audio: null,         // the AudioContext, once sound is allowed
    output: null,        // every sound goes through it: its gain is 0 while muted
    muted: false,
    soundBuffers: new Map(),
    playing: new Map(),  // the source playing each sound, so a sound asked for again restarts
    played: [],          // the latest kPlayedKept sounds started, by name (the test hooks read it)
    playedCount: 0,      // ... and how many were started in all
    pads: [],            // what navigator.getGamepads gave at the program's last poll
    padSamples: 0,       // how many polls there were (a test waits on the next)
    firstFrameMs: undefined,
    program: 0,          // the program's page object
    heldArrow: 0,        // the arrow the last swipe holds
    storageWarned: false,
    gamesDb: null,       // the open IndexedDB; null: the games last only this visit
    gamesStored: new Map(),  // each kept game's name and fileVersion, as last stored
    gamesWarned: false,
    replayPace: 1,       // the pace a recording starts at
    replayTrace: '',     // the test hooks' file for a replay's trace; '' none
    board: null,         // whether a hi-score board serves the page; null: not known yet
    wasPlaying: false,   // a game was on at the last look
    gamesEnded: 0,       // games played to their end in this visit
  };

  const $ = (id) => document.getElementById(id);

  function showMessage(text) {
    const box = $('message');
    box.textContent = text;
    box.hidden = false;
  }

  // The program's lines on stderr: its warnings are the console's warnings.
  Module.printErr = (text) => (/^gulpo: warning:/.test(text) ? console.warn(text) : console.error(text));

  // ---- the picture's size ------------------------------------------------

  // The largest picture that fits the stage: whole steps of device pixels
  // where they fill well, every game pixel a sharp block; otherwise the
  // game's own canvas scaled to fill by the browser's compositor, smoothed.
  // The page never copies the picture itself: redrawing a scaled copy every
  // frame costs the main thread several times what the game's drawing does.
  function fit() {
    const stage = $('stage');
    const ratio = window.devicePixelRatio || 1;
    if (window.matchMedia('(orientation: landscape)').matches) {
      // The stage's width follows the picture's height, leaving the sides
      // their room.
      const side = document.body.classList.contains('touch') ? kSideTouchPx : kSideKeysPx;
      const room = Math.max(0, window.innerWidth - 2 * side - 24);
      const wanted = stage.clientHeight * kWidth / kHeight;
      document.documentElement.style.setProperty('--picture-room', Math.floor(Math.min(room, wanted)) + 'px');
    }
    const scale = Math.min(stage.clientWidth * ratio / kWidth, stage.clientHeight * ratio / kHeight);
    if (!(scale > 0)) return;
    const steps = Math.floor(scale);
    const whole = steps >= 1 && steps / scale >= kWholeStepFill;
    const width = whole ? kWidth * steps : Math.floor(kWidth * scale);
    const height = whole ? kHeight * steps : Math.floor(kHeight * scale);
    page.smoothed = !whole;
    page.canvas.classList.toggle('smoothed', !whole);
    page.canvas.style.width = (width / ratio) + 'px';
    page.canvas.style.height = (height / ratio) + 'px';
  }

  // ---- the game's files --------------------------------------------------

  // A file as the program reads it. Packed files are unpacked here; a
  // server that already unpacked one (Content-Encoding: gzip) is fine too.
  async function fetchFile(name) {
    const response = await fetch(name + '.gz');
    if (!response.ok) return null;  // the program says which file is missing
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.length < 2 || bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
    const unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(unpacked).arrayBuffer());
  }

  async function loadFiles() {
    if (typeof DecompressionStream === 'undefined') {
      throw new Error('This browser is too old to unpack the game\'s files.');
    }
    const names = kPictures.concat(kSounds.map((s) => s + '.wav'), [kGlyphs]);
    const files = await Promise.all(names.map(fetchFile));
    FS.mkdir(kFolder);
    names.forEach((name, i) => {
      if (files[i] === null) return;
      FS.writeFile(kFolder + '/' + name, files[i]);
      if (name.endsWith('.wav')) decodeSound(name.slice(0, -4).toLowerCase(), files[i]);
    });
  }

  // Sounds are decoded at once, without the player's leave (an offline
  // context plays nothing), so the very first key's sound is ready. A buffer
  // plays in any context.
  function decodeSound(name, bytes) {
    const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    if (!Offline) return;  // no Web Audio: the game plays silently
    // The program already warns about a file it cannot read.
    new Offline(1, 1, 44100).decodeAudioData(bytes.slice().buffer)
      .then((buffer) => page.soundBuffers.set(name, buffer), () => {});
  }

  // ---- kept hi score and settings ----------------------------------------

  function storage() {
    try {
      return window.localStorage;
    } catch (error) {
      return null;
    }
  }

  // Emscripten's file errors carry only an errno.
  const why = (error) => (error && error.errno !== undefined ? `${error.message}, errno ${error.errno}` : String(error && error.message || error));

  function warnStorage(error) {
    if (page.storageWarned) return;
    page.storageWarned = true;
    console.warn(`gulpo: warning: the browser keeps nothing for this page (${error}); ` +
                 'the hi score and settings last only this visit');
  }

  // Bytes and localStorage's text, one character a byte, so that even a
  // value that is no text at all is kept as it was.
  const toText = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');
  const toBytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);

  function exists(path) {
    try {
      FS.stat(path);
      return true;
    } catch (error) {
      return false;
    }
  }

  // A kept file and its ".bad" neighbour, from localStorage into the folder.
  page.keptPull = function (name) {
    const store = storage();
    if (store === null) return warnStorage('no localStorage');
    for (const n of [name, name + '.bad']) {
      const path = kKeptFolder + '/' + n;
      try {
        const value = store.getItem(kKeptPrefix + n);
        if (value === null) {
          if (exists(path)) FS.unlink(path);
        } else {
          FS.writeFile(path, toBytes(value));
        }
      } catch (error) {
        warnStorage(why(error));
      }
    }
  };

  // ... and back, once the program has read or written them.
  page.keptPush = function (name) {
    const store = storage();
    if (store === null) return warnStorage('no localStorage');
    for (const n of [name, name + '.bad']) {
      const path = kKeptFolder + '/' + n;
      try {
        if (exists(path)) store.setItem(kKeptPrefix + n, toText(FS.readFile(path)));
        else store.removeItem(kKeptPrefix + n);
      } catch (error) {
        warnStorage(why(error));
      }
    }
  };

  // ---- kept games --------------------------------------------------------

  // Said once a visit: the page plays on, its games kept only until it closes.
  function warnGames(reason) {
    if (page.gamesWarned) return;
    page.gamesWarned = true;
    const text = `The browser keeps no games for this page (${reason}); this visit's games last until it closes.`;
    console.warn(`gulpo: warning: ${text}`);
    say(text);
  }

  const request = (r) => new Promise((done, fail) => {
    r.onsuccess = () => done(r.result);
    r.onerror = () => fail(r.error);
  });

  function openGamesDb() {
    return new Promise((done, fail) => {
      const open = indexedDB.open(kGamesDb, 1);
      open.onupgradeneeded = () => open.result.createObjectStore(kGamesStore);
      open.onsuccess = () => done(open.result);
      open.onerror = () => fail(open.error);
      open.onblocked = () => fail(new Error('another tab holds an older store'));
    });
  }

  // A file's time and size: which files the program wrote since the last look.
  function fileVersion(path) {
    const stat = FS.stat(path);
    return `${+stat.mtime}:${stat.size}`;
  }

  // Before the program starts: the games kept in earlier visits, into the
  // folder the program reads them from.
  async function loadKeptGames() {
    FS.mkdir(kGamesFolder);
    try {
      if (typeof indexedDB === 'undefined' || indexedDB === null) throw new Error('no IndexedDB');
      const db = await openGamesDb();
      const store = db.transaction(kGamesStore, 'readonly').objectStore(kGamesStore);
      const [names, files] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
      names.forEach((name, i) => {
        // Only plain names: a record is a file in the folder, never a path.
        if (typeof name !== 'string' || !/^[A-Za-z0-9._-]+$/.test(name) || !(files[i] instanceof Uint8Array)) return;
        const path = `${kGamesFolder}/${name}`;
        FS.writeFile(path, files[i]);
        page.gamesStored.set(name, fileVersion(path));
      });
      page.gamesDb = db;
    } catch (error) {
      warnGames(error && error.message ? error.message : String(error));
    }
  }

  // The program kept a game: what changed in the folder goes to IndexedDB
  // (new and rewritten files, and the bests it dropped).
  page.gamesKept = function () {
    showKeptGames();
    if (page.gamesDb === null) return;
    const now = new Map();
    for (const name of FS.readdir(kGamesFolder)) {
      const path = `${kGamesFolder}/${name}`;
      if (name === '.' || name === '..' || !FS.isFile(FS.stat(path).mode)) continue;
      now.set(name, fileVersion(path));
    }
    let tx;
    try {
      tx = page.gamesDb.transaction(kGamesStore, 'readwrite');
      const store = tx.objectStore(kGamesStore);
      now.forEach((version, name) => {
        if (page.gamesStored.get(name) !== version) store.put(FS.readFile(`${kGamesFolder}/${name}`), name);
      });
      for (const name of page.gamesStored.keys()) if (!now.has(name)) store.delete(name);
    } catch (error) {
      warnGames(error.message || error);
      return;
    }
    tx.oncomplete = () => { page.gamesStored = now; };
    tx.onabort = () => warnGames(tx.error && tx.error.name === 'QuotaExceededError'
      ? 'its storage is full' : `it refused them: ${tx.error ? tx.error.message : 'aborted'}`);
  };

  // The kept games, as the program lists them: each to watch or download.
  function showKeptGames() {
    if (page.program === 0) return;
    const games = JSON.parse(UTF8ToString(Module._gulpo_web_kept_games(page.program)));
    const list = $('kept-list');
    list.replaceChildren();
    for (const game of games) {
      const item = document.createElement('li');
      const text = document.createElement('span');
      // A best in the hall of fame's words: score, level, speed, date, length.
      text.textContent = game.name === 'last.script' ? 'The last game'
        : game.problem !== '' ? `${game.score}, ${game.date}: ${game.problem}`
        : `${game.score}, level ${game.level}, ${game.speed}, ${game.date}, ${game.length}`;
      const watch = document.createElement('button');
      watch.textContent = 'Watch';
      watch.dataset.game = game.name;
      watch.addEventListener('click', () => playRecording(game.name, keptGameText(game.name)));
      const save = document.createElement('button');
      save.textContent = 'Download';
      save.dataset.download = game.name;
      save.addEventListener('click', () => download(`gulpo-${game.name}`, keptGameText(game.name)));
      item.append(text, watch, save);
      list.append(item);
    }
    const shown = games.length > 0;
    if ($('kept-games').hidden === shown) {
      $('kept-games').hidden = !shown;
      fit();
    }
  }

  const keptGameText = (name) => new TextDecoder().decode(FS.readFile(`${kGamesFolder}/${name}`));

  // The hall of fame's chosen game, as the kept list's Watch plays it.
  page.watchKept = function (name) { playRecording(name, keptGameText(name)); };

  // ---- touch, keys and controllers ---------------------------------------

  function key(vk, down) {
    if (page.program !== 0) Module._gulpo_web_key(page.program, vk, down ? 1 : 0);
  }

  // The touch controls show while the player uses touch, and hide once a
  // key or a game controller is used.
  function useTouch(touch) {
    if (document.body.classList.contains('touch') === touch) return;
    document.body.classList.toggle('touch', touch);
    $('help').textContent = touch ? kHelp.touch : kHelp.keys;
    tellTouch();
    fit();
  }

  // The game's own captions (its help line, "PAUSED") speak of touch or keys.
  function tellTouch() {
    if (page.program !== 0) Module._gulpo_web_touch(page.program, document.body.classList.contains('touch') ? 1 : 0);
  }

  // Whether the player is typing into one of the page's fields: the keys
  // are the field's then, not the game's.
  page.typing = function () {
    const e = document.activeElement;
    return e !== null && (e.tagName === 'TEXTAREA' || (e.tagName === 'INPUT' && e.type !== 'file'));
  };

  // A swipe holds its direction, as a held arrow does, until the next one.
  function holdArrow(vk) {
    const before = page.heldArrow;
    key(vk, true);
    if (before !== 0 && before !== vk) key(before, false);
    page.heldArrow = vk;
  }

  function letGoOfSwipe() {
    if (page.heldArrow !== 0) key(page.heldArrow, false);
    page.heldArrow = 0;
  }

  function listenForSwipes(stage) {
    let from = null;  // where the finger was when the last swipe began
    stage.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'mouse') return;
      unlockAudio();
      from = { id: e.pointerId, x: e.clientX, y: e.clientY };
      e.preventDefault();
    });
    stage.addEventListener('pointermove', (e) => {
      if (from === null || e.pointerId !== from.id) return;
      const dx = e.clientX - from.x, dy = e.clientY - from.y;
      if (Math.max(Math.abs(dx), Math.abs(dy)) < kSwipePx) return;
      if (document.body.classList.contains('replaying')) return;  // the arrows would change the replay's pace
      if (Math.abs(dx) > Math.abs(dy)) holdArrow(dx < 0 ? 37 : 39);
      else holdArrow(dy < 0 ? 38 : 40);
      from = { id: e.pointerId, x: e.clientX, y: e.clientY };  // the finger may turn again
      e.preventDefault();
    });
    const end = (e) => { if (from !== null && e.pointerId === from.id) from = null; };
    stage.addEventListener('pointerup', end);
    stage.addEventListener('pointercancel', end);
  }

  function listenToControls() {
    for (const button of document.querySelectorAll('#buttons button')) {
      button.addEventListener('click', () => {
        const vk = Number(button.dataset.key);
        key(vk, true);
        key(vk, false);
        followTheGame();
      });
    }
    // The pad's arrows are held while pressed, as a real one's.
    for (const button of document.querySelectorAll('#pad button')) {
      const vk = Number(button.dataset.arrow);
      let held = false;
      const release = () => {
        if (held) key(vk, false);
        held = false;
      };
      button.addEventListener('pointerdown', (e) => {
        letGoOfSwipe();
        held = true;
        key(vk, true);
        button.setPointerCapture(e.pointerId);
        e.preventDefault();
      });
      button.addEventListener('pointerup', release);
      button.addEventListener('pointercancel', release);
      button.addEventListener('lostpointercapture', release);
      // Enter or Space on a focused arrow (a screen reader's click): a tap.
      button.addEventListener('click', (e) => {
        if (e.detail !== 0) return;
        key(vk, true);
        key(vk, false);
      });
    }
    window.addEventListener('pointerdown', (e) => {
      if (e.pointerType !== 'mouse') useTouch(true);
      unlockAudio();
    }, true);
    window.addEventListener('keydown', (e) => {
      // A phone's own keyboard typing a name is no sign of a real one.
      if (!e.ctrlKey && !e.altKey && !e.metaKey && e.key !== 'Tab' && !page.typing()) useTouch(false);
    }, true);
    window.addEventListener('gamepadconnected', () => useTouch(false));
  }

  // The buttons follow the game: the graphics set and the speed change only
  // between games, Pause says "Resume" while the game stands paused, and a
  // game played to its end may go to the board. The program says when any
  // of that changed (at a look at the game); a control of the page's own
  // follows at once.
  function followTheGame() {
    if (page.program === 0) return;
    const playing = Module._gulpo_web_playing(page.program) !== 0;
    let moved = false;  // a control came or went: the picture's room changed
    // Only what changed is written: this runs a few times a second, and a
    // write of the same value can still cost the browser a style pass.
    if (!page.betweenGames) page.betweenGames = document.querySelectorAll('[data-between-games]');
    for (const button of page.betweenGames) {
      if (button.hidden === playing) continue;
      button.hidden = playing;
      moved = true;
    }
    const replaying = Module._gulpo_web_replaying(page.program);
    if (document.body.classList.contains('replaying') !== (replaying !== 0)) {
      document.body.classList.toggle('replaying', replaying !== 0);
      moved = true;
    }
    setClass(document.body, 'replay-ended', replaying === 2);
    if (!page.pauseButton) page.pauseButton = document.querySelector('#buttons [data-key="80"]');
    const label = Module._gulpo_web_paused(page.program) !== 0 ? 'Resume' : 'Pause';
    if (page.pauseButton.textContent !== label) page.pauseButton.textContent = label;
    if (page.wasPlaying && !playing) ++page.gamesEnded;
    page.wasPlaying = playing;
    if (followTheSwitches(playing) || showBoardForm(playing) || moved) fit();
  }

  // Called from within the program's look: the buttons follow once it is
  // done, as an answer to a tap does.
  page.controlsChanged = function () { setTimeout(followTheGame, 0); };

  function setClass(element, name, on) {
    if (element.classList.contains(name) !== on) element.classList.toggle(name, on);
  }

  function setAttributeIfNew(element, name, value) {
    if (element.getAttribute(name) !== value) element.setAttribute(name, value);
  }

  // ---- the calm picture, the pace and the hall of fame -------------------

  function switches() { return JSON.parse(UTF8ToString(Module._gulpo_web_settings(page.program))); }

  // The switches say what the game has (C and T between games change it
  // too), the pace is chosen between games only, and the hall of fame's
  // own buttons stand in for the cabinet's while it shows. Returns whether
  // a control came or went.
  function followTheSwitches(playing) {
    const now = switches();
    setAttributeIfNew($('calm'), 'aria-checked', now.calm ? 'true' : 'false');
    if ($('pace').value !== String(now.pace)) $('pace').value = String(now.pace);
    if ($('pace').disabled !== playing) $('pace').disabled = playing;
    if (document.body.classList.contains('fame') === now.fame) return false;
    document.body.classList.toggle('fame', now.fame);
    return true;
  }

  function listenForSwitches() {
    $('calm').addEventListener('click', () => {
      Module._gulpo_web_set_calm(page.program, $('calm').getAttribute('aria-checked') === 'true' ? 0 : 1);
      followTheGame();
      page.canvas.focus();
    });
    $('pace').addEventListener('change', () => {
      Module._gulpo_web_set_pace(page.program, Number($('pace').value));
      followTheGame();
      page.canvas.focus();
    });
    $('fame').addEventListener('click', () => {
      key(72, true);
      key(72, false);
      followTheGame();
      page.canvas.focus();
    });
    // The program hears the key first; the switches then show what it did.
    window.addEventListener('keydown', () => setTimeout(followTheGame, 0));
  }

  // ---- the player's own keys ---------------------------------------------

  // The panel lists every action with its key and its pad button as the
  // program holds them (settings.ini's bind lines, in localStorage); a tap
  // on a key asks the program to take the next key or pad button pressed
  // for that action, which it refuses, saying why, when another action has
  // it.
  function keysState() { return JSON.parse(UTF8ToString(Module._gulpo_web_keys(page.program))); }

  function showKeys() {
    if (page.program === 0 || $('keys-panel').hidden) return;
    const state = keysState();
    const list = $('keys-list');
    if (list.children.length !== state.actions.length * 3) {
      list.textContent = '';
      state.actions.forEach((action, index) => {
        const name = document.createElement('dt');
        name.textContent = action.caption;
        const cell = document.createElement('dd');
        const button = document.createElement('button');
        button.dataset.action = action.word;
        button.setAttribute('aria-label', `Key for ${action.caption.toLowerCase()}`);
        button.addEventListener('click', () => {
          Module._gulpo_web_keys_ask(page.program, state.asking === action.word ? -1 : index);
          page.canvas.focus();
          showKeys();
        });
        cell.appendChild(button);
        const pad = document.createElement('dd');
        pad.className = 'pad-button';
        pad.dataset.action = action.word;
        list.append(name, cell, pad);
      });
    }
    for (const action of state.actions) {
      const button = list.querySelector(`button[data-action="${action.word}"]`);
      const asked = state.asking === action.word;
      button.textContent = asked ? 'Press a key' : action.key;
      button.setAttribute('aria-pressed', asked ? 'true' : 'false');
      const pad = list.querySelector(`dd.pad-button[data-action="${action.word}"]`);
      pad.textContent = action.button !== '' ? action.button.toLowerCase() : '-';
      pad.title = action.button !== '' ? `Pad button for ${action.caption.toLowerCase()}` : 'No pad button';
    }
    $('keys-caption').textContent = state.caption !== '' ? state.caption
      : state.asking !== '' ? 'Press the key or pad button you want, or Esc to keep it' : '';
  }
  // A pad's button answered the panel's question.
  page.keysChanged = function () { setTimeout(showKeys, 0); };

  function toggleKeysPanel() {
    const panel = $('keys-panel');
    panel.hidden = !panel.hidden;
    $('keys').setAttribute('aria-expanded', panel.hidden ? 'false' : 'true');
    if (panel.hidden && page.program !== 0) Module._gulpo_web_keys_ask(page.program, -1);
    showKeys();
    fit();
  }

  function listenForKeysPanel() {
    $('keys').addEventListener('click', toggleKeysPanel);
    $('keys-close').addEventListener('click', toggleKeysPanel);
    $('keys-reset').addEventListener('click', () => {
      Module._gulpo_web_keys_reset(page.program);
      showKeys();
    });
    // The program hears the key first; the panel then shows what it did.
    window.addEventListener('keydown', () => setTimeout(showKeys, 0));
  }

  // The direction pad on the right for a left-handed player, remembered.
  function mirror(on) {
    document.body.classList.toggle('mirrored', on);
    $('mirror').setAttribute('aria-pressed', on ? 'true' : 'false');
    fit();
  }

  function listenForMirror() {
    const store = storage();
    mirror(store !== null && store.getItem(kMirroredKey) === 'yes');
    $('mirror').addEventListener('click', () => {
      const on = !document.body.classList.contains('mirrored');
      mirror(on);
      const kept = storage();
      if (kept === null) return warnStorage('no localStorage');
      try {
        kept.setItem(kMirroredKey, on ? 'yes' : 'no');
      } catch (error) {
        warnStorage(why(error));
      }
    });
  }

  // ---- game controllers --------------------------------------------------

  // The program reads the pads through these rather than through
  // Emscripten's gamepad calls: those copy as many buttons and axes as a
  // pad reports into the fixed arrays (64 of each) of the struct the program
  // gives them, so a pad, or a script posing as one, that reports more
  // writes over the program's memory, and one with no button list throws in
  // the middle of a frame. Here the program hands over arrays of its own
  // size, nothing past them is written, and whatever the browser (or a
  // script that replaced navigator.getGamepads) gives becomes plain numbers:
  // a pressed button is 1, anything else 0; an axis is a number from -1 to 1,
  // anything that is not a finite number 0. Wrapping navigator.getGamepads
  // instead would not hold: anyone can replace it again after the load.

  // The pads now, sampled once a look while one is plugged in; a pad list
  // that cannot be read is no pads.
  page.samplePads = function () {
    ++page.padSamples;
    try {
      const pads = navigator.getGamepads ? navigator.getGamepads() : null;
      page.pads = pads !== null && typeof pads === 'object' && Number.isInteger(pads.length) ? pads : [];
    } catch (error) {
      page.pads = [];
    }
  };

  const entries = (list, room) =>
    (list !== null && typeof list === 'object' && Number.isInteger(list.length) ? Math.min(list.length, room) : 0);
  const isPressed = (button) =>
    (button !== null && typeof button === 'object' ? button.pressed === true : button === 1);
  const axisValue = (axis) => (typeof axis === 'number' && Number.isFinite(axis) ? Math.max(-1, Math.min(1, axis)) : 0);

  // Pad `index` of the last sample into the program's arrays: at most
  // `buttonRoom` ints at `buttons` (1 pressed, 0 not) and `axisRoom`
  // doubles at `axes`. Returns 1 for a connected pad in the browser's
  // standard layout (the only one whose buttons the game knows), else 0
  // with nothing written.
  page.readPad = function (index, buttons, buttonRoom, axes, axisRoom) {
    try {
      const pad = index < page.pads.length ? page.pads[index] : null;
      if (pad === null || typeof pad !== 'object' || pad.connected !== true || pad.mapping !== 'standard') return 0;
      const padButtons = pad.buttons, padAxes = pad.axes;
      const pressed = [], leaning = [];
      for (let i = 0, n = entries(padButtons, buttonRoom); i < n; ++i) pressed.push(isPressed(padButtons[i]) ? 1 : 0);
      for (let i = 0, n = entries(padAxes, axisRoom); i < n; ++i) leaning.push(axisValue(padAxes[i]));
      // Written only once the whole pad was read: a getter that throws
      // half way leaves no half a pad behind.
      HEAP32.set(pressed, buttons >> 2);
      HEAPF64.set(leaning, axes >> 3);
      return 1;
    } catch (error) {
      return 0;
    }
  };

  // ---- fullscreen --------------------------------------------------------

  function fullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  // The browser's fullscreen where it has one; otherwise the page drops its
  // title and help so the picture takes the whole window.
  function toggleFullscreen() {
    const app = $('app');
    if (fullscreenElement() !== null) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    const request = app.requestFullscreen || app.webkitRequestFullscreen;
    if ((document.fullscreenEnabled || document.webkitFullscreenEnabled) && request) {
      Promise.resolve(request.call(app)).catch(() => toggleFullWindow());
    } else {
      toggleFullWindow();
    }
  }

  function toggleFullWindow() {
    document.body.classList.toggle('full-window');
    showFullscreenState();
    fit();
  }

  function showFullscreenState() {
    const full = fullscreenElement() !== null || document.body.classList.contains('full-window');
    $('fullscreen').textContent = full ? 'Leave fullscreen' : 'Fullscreen';
  }

  // ---- recordings --------------------------------------------------------

  // A recording is at most what gulpo-sim reads.
  const kMaxRecordingBytes = 64 * 1024 * 1024;

  function say(text) { $('status').textContent = text; }


  // The session so far as `gulpo --record` writes it: gulpo-sim plays it
  // back to this page's trace.
  function recordingText() { return UTF8ToString(Module._gulpo_web_recording(page.program)); }

  function download(name, text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    say(`Saved as ${link.download}; gulpo-sim or gulpo --replay plays it.`);
  }

  function saveLastGame() {
    if (page.program === 0) return;
    const stamp = new Date().toISOString().slice(0, 19).replace(/[-:]/g, '').replace('T', '-');
    download(`gulpo-${stamp}.script`, recordingText());
  }

  // A recording plays as `gulpo --replay` does, with the verifier's word
  // on it where the page has the verifier; a bad one is named with what is
  // wrong, and the game goes on as it was.
  function playRecording(name, text) {
    const error = ccall('gulpo_web_replay', 'string', ['number', 'string', 'number', 'string'],
                        [page.program, text, page.replayPace, page.replayTrace]);
    if (error !== '') {
      say(`${name} cannot be played: ${error}`);
      return;
    }
    say(`Watching ${name}.`);
    if (typeof Module._gulpo_web_verify !== 'function') return;
    const answer = ccall('gulpo_web_verify', 'number', ['string'], [text]);
    const verdict = UTF8ToString(answer);
    Module._free(answer);
    say(`Watching ${name}. ${verdict}`);
  }

  async function watchRecording(file) {
    if (page.program === 0 || !file) return;
    if (file.size > kMaxRecordingBytes) {
      say(`${file.name} is larger than 64 MiB: not a recording of Gulpo.`);
      return;
    }
    playRecording(file.name, await file.text());
  }

  // A response's text, or null once it passes kMaxRecordingBytes (the rest
  // is never read).
  async function cappedText(response) {
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > kMaxRecordingBytes) {
        reader.cancel();
        return null;
      }
      parts.push(value);
    }
    return new TextDecoder().decode(await new Blob(parts).arrayBuffer());
  }

  // "?watch=ADDRESS": the recording there plays at once. Only the page's
  // own site is asked: a link from anywhere may open the page, and the page
  // fetches nothing it was not served with.
  async function watchFromAddress() {
    const wanted = new URLSearchParams(window.location.search).get('watch');
    if (wanted === null) return;
    let url;
    try {
      url = new URL(wanted, window.location.href);
    } catch (error) {
      say(`The recording to watch, ${wanted}, is no address.`);
      return;
    }
    if (url.origin !== window.location.origin) {
      say(`Only a recording from this site plays here, not one from ${url.origin}.`);
      return;
    }
    const name = decodeURIComponent(url.pathname);
    try {
      const response = await fetch(url, { cache: 'no-store' });
      if (!response.ok) {
        say(`The recording ${name} cannot be fetched: the site answered ${response.status} ${response.statusText}.`);
        return;
      }
      const text = await cappedText(response);
      if (text === null) say(`${name} is larger than 64 MiB: not a recording of Gulpo.`);
      else playRecording(name, text);
    } catch (error) {
      say(`The recording ${name} cannot be fetched: ${error.message || error}.`);
    }
  }

  // ---- the hi-score board ------------------------------------------------

  // A board (gulpo-board) serves the page under /play/ and its API on the
  // same site.
  const kBoardApi = '/api/v1';
  const kNameKey = 'gulpo/board-name';
  const kMostNameCharacters = 16;

  // The board is there when its list answers as the board's does; a plain
  // web server's "not found" (or any other answer) means no board.
  async function findBoard() {
    try {
      const response = await fetch(`${kBoardApi}/board?speed=normal&limit=1`,
                                   { headers: { Accept: 'application/json' }, cache: 'no-store' });
      if (!response.ok || !/json/.test(response.headers.get('Content-Type') || '')) return false;
      const list = await response.json();
      return list !== null && typeof list === 'object' && Array.isArray(list.entries);
    } catch (error) {
      return false;
    }
  }

  // Returns whether the form came or went.
  function showBoardForm(playing) {
    const show = page.board === true && page.gamesEnded > 0 && !playing && Module._gulpo_web_replaying(page.program) === 0;
    if ($('board').hidden !== show) return false;
    $('board').hidden = !show;
    return true;
  }

  // A name as the board takes it: trimmed, 1 to 16 characters, none of
  // them a control character.
  function boardName(text) {
    const name = text.trim();
    const length = Array.from(name).length;
    return length >= 1 && length <= kMostNameCharacters && !/[\p{Cc}\p{Cs}]/u.test(name) ? name : null;
  }

  function keepName(name) {
    try {
      window.localStorage.setItem(kNameKey, name);
    } catch (error) {
      warnStorage(error.message || error);
    }
  }

  const grouped = (n) => (typeof n === 'number' ? n.toLocaleString('en') : String(n));

  // The board's answer in words.
  async function boardAnswer(response) {
    let body = {};
    try {
      body = await response.json();
    } catch (error) {
      // an answer with no JSON is told by its status alone
    }
    const why = typeof body.error === 'string' && body.error !== '' ? body.error : '';
    switch (response.status) {
      case 201:
        return `Verified and on the board at rank ${grouped(body.rank)} (${body.speed}): ${body.name}, ` +
               `${grouped(body.score)} at level ${grouped(body.level)}.`;
      case 422: {
        const where = body.line ? ` (line ${grouped(body.line)}, game tick ${grouped(body.tick)})` : '';
        return `The board refused the game: ${why || 'it does not verify'}${where}.`;
      }
      case 409: return 'That game is already on the board.';
      case 413: return 'That session is too long for the board to take.';
      case 400: return `The board refused the name: ${why || 'a name is 1 to 16 printable characters'}.`;
      case 429: return 'The board takes one game at a time from you: try again in a minute.';
      case 503: return 'The board is busy or cannot reach its records: try again later.';
      default: return `The board answered ${response.status} ${response.statusText}${why ? `: ${why}` : ''}.`;
    }
  }

  async function submitGame(event) {
    event.preventDefault();
    const name = boardName($('board-name').value);
    if (name === null) {
      say(`A name on the board is 1 to ${kMostNameCharacters} printable characters.`);
      return;
    }
    keepName(name);
    const text = recordingText();
    if (text === '') {
      say('This visit played more than the page keeps: there is no recording to send.');
      return;
    }
    $('submit-game').disabled = true;
    say('Sending the game to the board...');
    try {
      const response = await fetch(`${kBoardApi}/games?name=${encodeURIComponent(name)}`,
                                   { method: 'POST', body: text, headers: { 'Content-Type': 'text/plain' } });
      say(await boardAnswer(response));
    } catch (error) {
      say(`The board cannot be reached (${error.message || error}); the game is still here to send again.`);
    } finally {
      $('submit-game').disabled = false;
    }
  }

  async function offerTheBoard() {
    const store = storage();
    try {
      $('board-name').value = (store && store.getItem(kNameKey)) || '';
    } catch (error) {
      warnStorage(error.message || error);
    }
    $('board-name').addEventListener('change', () => {
      const name = boardName($('board-name').value);
      if (name !== null) keepName(name);
    });
    $('board').addEventListener('submit', submitGame);
    page.board = await findBoard();
    followTheGame();  // the board may answer after a game ended
  }

  // Each where the program offers it.
  function listenForRecordings() {
    if (typeof Module._gulpo_web_recording === 'function') {
      $('save-game').hidden = false;
      $('save-game').addEventListener('click', saveLastGame);
    }
    if (typeof Module._gulpo_web_replay !== 'function') return;
    $('open-recording').hidden = false;
    $('open-recording').addEventListener('click', () => $('recording-file').click());
    $('recording-file').addEventListener('change', (e) => {
      watchRecording(e.target.files[0]);
      e.target.value = '';
    });
    // A recording dropped on the page.
    window.addEventListener('dragover', (e) => {
      if (!e.dataTransfer || !Array.from(e.dataTransfer.types).includes('Files')) return;
      e.preventDefault();
      document.body.classList.add('dragging');
    });
    window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    window.addEventListener('drop', (e) => {
      document.body.classList.remove('dragging');
      if (!e.dataTransfer || e.dataTransfer.files.length === 0) return;
      e.preventDefault();
      watchRecording(e.dataTransfer.files[0]);
    });
  }

  // ---- start -------------------------------------------------------------

  // What the frames are drawn on. A canvas whose drawing is handed to an
  // OffscreenCanvas (still drawn here, on the page's own thread) sends each
  // frame to the browser's compositor by itself: a changed picture then no
  // longer makes the browser run the whole page's rendering steps, style to
  // commit, ten times a second on the attract screen and at every frame in
  // play, each costing more than the game's own drawing. Browsers without
  // it, or without its 2D drawing, draw on the canvas itself.
  function pictureSurface(canvas) {
    if (typeof canvas.transferControlToOffscreen !== 'function' ||
        typeof OffscreenCanvasRenderingContext2D === 'undefined') return canvas;
    try {
      return canvas.transferControlToOffscreen();
    } catch (error) {
      return canvas;
    }
  }

  page.start = function () {
    page.canvas = $('screen');
    const surface = pictureSurface(page.canvas);
    page.offscreen = surface !== page.canvas;
    page.context = surface.getContext('2d', { alpha: false });
    page.context.fillStyle = '#000';
    page.context.fillRect(0, 0, kWidth, kHeight);
    useTouch(window.matchMedia('(pointer: coarse)').matches);
    $('help').textContent = document.body.classList.contains('touch') ? kHelp.touch : kHelp.keys;
    fit();
    new ResizeObserver(fit).observe($('app'));
    window.addEventListener('resize', fit);
    listenForSwipes($('stage'));
    listenToControls();
    listenForMirror();
    $('fullscreen').addEventListener('click', toggleFullscreen);
    document.addEventListener('fullscreenchange', showFullscreenState);
    document.addEventListener('webkitfullscreenchange', showFullscreenState);
    // Leaving, hiding or closing the page: what is left to keep is kept.
    const leave = () => { if (page.program !== 0) Module._gulpo_web_leave(page.program); };
    window.addEventListener('pagehide', leave);
    document.addEventListener('visibilitychange', () => { if (document.hidden) leave(); });
    if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
      navigator.serviceWorker.register('sw.js').catch((error) => {
        console.warn(`gulpo: warning: the page will not open offline: ${error.message || error}`);
      });
    }
    page.canvas.focus();
    FS.mkdir(kKeptFolder);
    addRunDependency('gulpo-games');
    loadKeptGames().finally(() => removeRunDependency('gulpo-games'));
    addRunDependency('gulpo-files');
    loadFiles().then(() => removeRunDependency('gulpo-files'), (error) => {
      showMessage('Gulpo cannot start: ' + (error && error.message ? error.message : error));
    });
  };

  page.present = function (pixels, x, y, w, h) {
    const buffer = HEAPU8.buffer;
    if (page.image === null || page.image.data.buffer !== buffer || page.image.pixels !== pixels) {
      page.image = new ImageData(new Uint8ClampedArray(buffer, pixels, kWidth * kHeight * 4), kWidth, kHeight);
      page.image.pixels = pixels;
    }
    page.context.putImageData(page.image, 0, 0, x, y, w, h);
    if (page.firstFrameMs === undefined) page.firstFrameMs = performance.now();
  };

  // ---- sound -------------------------------------------------------------

  function unlockAudio() {
    if (page.audio !== null) {
      if (page.audio.state === 'suspended' && !document.hidden) page.audio.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;  // no Web Audio: the game plays silently
    page.audio = new Context();
    page.output = page.audio.createGain();
    page.output.gain.value = page.muted ? 0 : 1;
    page.output.connect(page.audio.destination);
    page.audio.onstatechange = () => { if (page.audio.state === 'running') $('sound-hint').hidden = true; };
    page.audio.resume();
  }
  page.unlockAudio = unlockAudio;

  page.play = function (name) {
    const buffer = page.soundBuffers.get(name);
    if (page.audio === null || buffer === undefined) return;
    const old = page.playing.get(name);
    if (old) old.stop();
    const source = page.audio.createBufferSource();
    source.buffer = buffer;
    source.connect(page.output);
    source.onended = () => { if (page.playing.get(name) === source) page.playing.delete(name); };
    source.start();
    page.playing.set(name, source);
    page.played.push(name);
    if (page.played.length > kPlayedKept) page.played.shift();
    ++page.playedCount;
  };

  // M: the sounds playing fall silent too, and play on unheard.
  page.mute = function (muted) {
    page.muted = muted;
    if (page.output !== null) page.output.gain.value = muted ? 0 : 1;
    const button = document.querySelector('#buttons [data-key="77"]');
    if (button) button.setAttribute('aria-pressed', muted ? 'true' : 'false');
  };

  page.pauseAudio = function (paused) {
    if (page.audio === null) return;
    if (paused) page.audio.suspend();
    else page.audio.resume();
  };

  page.fail = function (message) { showMessage('Gulpo cannot start: ' + message); };

  page.ready = function (program) {
    page.program = program;
    // The program reads no pad until one comes (the first look reads those
    // already there).
    window.addEventListener('gamepadconnected', () => Module._gulpo_web_pad_came(page.program));
    tellTouch();
    listenForKeysPanel();
    listenForSwitches();
    listenForRecordings();
    showKeptGames();
    fit();  // the recordings' buttons take room
    if (new URLSearchParams(window.location.search).has('test')) installTestHooks();
    offerTheBoard();
    watchFromAddress();
  };

  // What the browser test reads and runs; not there in normal play.
  function installTestHooks() {
    window.gulpoTest = {
      firstFrameMs: () => page.firstFrameMs,
      // The picture's own pixels (455 x 553, RGBA), from what it is drawn
      // on: the shown canvas hands its drawing over where it can.
      pixels: () => page.context.getImageData(0, 0, kWidth, kHeight).data,
      audio: () => ({ state: page.audio === null ? 'none' : page.audio.state, decoded: page.soundBuffers.size,
                      played: page.played.slice(), playedCount: page.playedCount, muted: page.muted,
                      gain: page.output === null ? null : page.output.gain.value }),
      gameTicks: () => Module._gulpo_web_game_ticks(page.program),
      // Polls of the pads so far: a change made before a poll is seen by it.
      padSamples: () => page.padSamples,
      state: () => JSON.parse(UTF8ToString(Module._gulpo_web_state(page.program))),
      board: () => page.board,
      recording: () => recordingText(),
      // The offer to submit, shown as a board would show it after a game,
      // for the test of its name field on a page with no board.
      offerTheBoard: () => { page.board = true; page.gamesEnded = Math.max(1, page.gamesEnded); followTheGame(); },
      captions: () => JSON.parse(UTF8ToString(Module._gulpo_web_captions(page.program))),
      replaying: () => Module._gulpo_web_replaying(page.program) !== 0,
      // 0: no replay, 1: playing, 2: played to its end.
      replayState: () => Module._gulpo_web_replaying(page.program),
      keptGames: () => JSON.parse(UTF8ToString(Module._gulpo_web_kept_games(page.program))),
      // Replays from now on write their trace to `path` in the page's files
      // (and start at `pace`); replayTrace reads it back.
      traceReplays: (path, pace = 1) => { page.replayTrace = path; page.replayPace = pace; },
      replayTrace: (path) => new TextDecoder().decode(FS.readFile(path)),
      keys: () => keysState(),
      // The calm picture, the pace and whether the hall of fame shows.
      switches: () => switches(),
      // The session so far as gulpo-sim's trace; null where the program
      // keeps none.
      trace: () => (typeof Module._gulpo_web_trace === 'function'
        ? UTF8ToString(Module._gulpo_web_trace(page.program)) : null),
      reachScore: (score) => Module._gulpo_web_test_score(page.program, score),
      // The picture as shown: which canvas and its own size, where, at how
      // many device pixels a game pixel, and how the browser scales it.
      picture: () => {
        const shown = Array.from(document.querySelectorAll('canvas')).filter((c) => c.offsetParent !== null);
        const r = page.canvas.getBoundingClientRect();
        return { smooth: page.smoothed, shown: shown.map((c) => `${c.id} ${c.width} x ${c.height}`),
                 left: r.left, top: r.top, width: r.width, height: r.height, ratio: window.devicePixelRatio || 1,
                 rendering: getComputedStyle(page.canvas).imageRendering,
                 drawn: page.offscreen ? 'drawn through an OffscreenCanvas' : 'drawn on the canvas' };
      },
      // Runs a gulpo-sim script on the page's own files; returns its trace,
      // or throws with the simulator's message.
      simTrace: (script) => {
        const run = ccall('gulpo_web_sim_run', 'number', ['string'], [script]);
        try {
          const error = UTF8ToString(Module._gulpo_web_sim_error(run));
          if (error !== '') throw new Error(error);
          return UTF8ToString(Module._gulpo_web_sim_trace(run));
        } finally {
          Module._gulpo_web_sim_free(run);
        }
      },
    };
  }

  return page;
})();

Module.preRun = Module.preRun || [];
Module.preRun.push(Module.gulpoPage.start);
