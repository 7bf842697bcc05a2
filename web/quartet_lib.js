// C functions the game calls into the page; the page (shell.html) implements them.
mergeInto(LibraryManager.library, {
  // After each committed write to the store: the page keeps a copy at once.
  quartet_store_committed: function() {
    if (Module.quartetStoreCommitted) Module.quartetStoreCommitted();
  },
  // SDL's audio backend calls these JS helpers; naming them here keeps them in the build.
  quartet_first_frame__deps: ['$autoResumeAudioContext', '$dynCall'],
  quartet_first_frame: function(ms) {
    if (Module.quartetFirstFrame) Module.quartetFirstFrame(ms);
  },
  quartet_scene_changed: function(name) {
    if (Module.quartetSceneChanged) Module.quartetSceneChanged(UTF8ToString(name));
  },
  quartet_no_window: function() {
    if (Module.quartetNoWindow) Module.quartetNoWindow();
  },
  // The name field took (1) or left (0) the focus: the page's text box follows it.
  quartet_text_focus: function(on, text, limit) {
    if (Module.quartetTextFocus) Module.quartetTextFocus(!!on, UTF8ToString(text), limit);
  },
  // The drawing buffer's pixels per CSS pixel: the page caps it and lowers it
  // while frames are slow (SDL sizes the canvas by it on every resize).
  emscripten_get_device_pixel_ratio: function() {
    return Module.quartetPixelRatio ? Module.quartetPixelRatio() : ((typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0);
  },
});
