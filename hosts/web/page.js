// The page around the game (web_main.cpp): it fetches the game's files into
// the program's file system before the program starts, scales the canvas by
// whole steps to fit the window, draws the frames the program hands it,
// plays sounds through Web Audio once the player has pressed a key or
// clicked (browsers allow sound only then) and pauses them while the page
// is hidden. Opened with "?test" it also offers the browser test its hooks.

var Module = typeof Module !== 'undefined' ? Module : {};

Module.gulpoPage = (function () {
  'use strict';
  const kWidth = 455, kHeight = 553;
  const kFolder = '/gulpo';
  // Every file the game reads, as `make web` ships it: packed with gzip.
  const kPictures = ['gulpopics.bmp', 'gulpopicsold.bmp', 'level1.bmp', 'levelold.bmp', 'title.bmp'];
  const kSounds = ['eatpill', 'fruiteat', 'ghosteat', 'killed', 'extralife', 'startMusic', 'startMusicold'];
  const kGlyphs = 'tahoma.glyphs';

  const page = {
    canvas: null,
    context: null,
    image: null,         // the frame in the program's memory, as an ImageData over it
    audio: null,         // the AudioContext, once sound is allowed
    output: null,        // every sound goes through it: its gain is 0 while muted
    muted: false,
    soundBuffers: new Map(),
    playing: new Map(),  // the source playing each sound, so a sound asked for again restarts
    played: [],          // the sounds started, by name (the test hooks read it)
    firstFrameMs: undefined,
    program: 0,          // the program's page object, for the test hooks
  };

  function showMessage(text) {
    const box = document.getElementById('message');
    box.textContent = text;
    box.hidden = false;
  }

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const steps = Math.max(1, Math.floor(Math.min(window.innerWidth * ratio / kWidth,
                                                  window.innerHeight * ratio / kHeight)));
    page.canvas.style.width = (kWidth * steps / ratio) + 'px';
    page.canvas.style.height = (kHeight * steps / ratio) + 'px';
  }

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

  page.start = function () {
    page.canvas = document.getElementById('screen');
    page.context = page.canvas.getContext('2d', { alpha: false });
    page.context.fillStyle = '#000';
    page.context.fillRect(0, 0, kWidth, kHeight);
    fit();
    window.addEventListener('resize', fit);
    page.canvas.focus();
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

  page.unlockAudio = function () {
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
    page.audio.resume();
  };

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
  };

  // M: the sounds playing fall silent too, and play on unheard.
  page.mute = function (muted) {
    page.muted = muted;
    if (page.output !== null) page.output.gain.value = muted ? 0 : 1;
  };

  page.pauseAudio = function (paused) {
    if (page.audio === null) return;
    if (paused) page.audio.suspend();
    else page.audio.resume();
  };

  page.fail = function (message) { showMessage('Gulpo cannot start: ' + message); };

  page.ready = function (program) {
    page.program = program;
    if (new URLSearchParams(window.location.search).has('test')) installTestHooks();
  };

  // What the browser test reads and runs; not there in normal play.
  function installTestHooks() {
    window.gulpoTest = {
      firstFrameMs: () => page.firstFrameMs,
      audio: () => ({ state: page.audio === null ? 'none' : page.audio.state, decoded: page.soundBuffers.size,
                      played: page.played.slice(), muted: page.muted,
                      gain: page.output === null ? null : page.output.gain.value }),
      gameTicks: () => Module._gulpo_web_game_ticks(page.program),
      state: () => JSON.parse(UTF8ToString(Module._gulpo_web_state(page.program))),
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
