// What web_main.cpp calls in the page (page.js holds the state).
mergeInto(LibraryManager.library, {
  gulpo_page_present: function (pixels, x, y, w, h) { Module.gulpoPage.present(pixels, x, y, w, h); },
  gulpo_page_play: function (name) { Module.gulpoPage.play(UTF8ToString(name)); },
  gulpo_page_mute: function (muted) { Module.gulpoPage.mute(muted !== 0); },
  gulpo_page_unlock_audio: function () { Module.gulpoPage.unlockAudio(); },
  gulpo_page_pause_audio: function (paused) { Module.gulpoPage.pauseAudio(paused !== 0); },
  gulpo_page_fail: function (message) { Module.gulpoPage.fail(UTF8ToString(message)); },
  gulpo_page_ready: function (program) { Module.gulpoPage.ready(program); },
  gulpo_page_sample_pads: function () { Module.gulpoPage.samplePads(); },
  gulpo_page_read_pad: function (index, buttons, buttonRoom, axes, axisRoom) {
    return Module.gulpoPage.readPad(index, buttons, buttonRoom, axes, axisRoom);
  },
  gulpo_page_keys_changed: function () { Module.gulpoPage.keysChanged(); },
  gulpo_page_controls_changed: function () { Module.gulpoPage.controlsChanged(); },
  gulpo_page_focused: function () { return document.hasFocus() ? 1 : 0; },
  gulpo_page_offscreen: function () { return Module.gulpoPage.offscreen ? 1 : 0; },
  gulpo_page_typing: function () { return Module.gulpoPage.typing() ? 1 : 0; },
  gulpo_page_kept_pull: function (name) { Module.gulpoPage.keptPull(UTF8ToString(name)); },
  gulpo_page_kept_push: function (name) { Module.gulpoPage.keptPush(UTF8ToString(name)); },
  gulpo_page_games_kept: function () { Module.gulpoPage.gamesKept(); },
  gulpo_page_watch_kept: function (name) { Module.gulpoPage.watchKept(UTF8ToString(name)); },
});
