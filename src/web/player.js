// The player page: runs the engine on a game file and connects it to the
// page. Game text only ever reaches the page as text nodes; nothing from a
// game file is evaluated or parsed as markup.
(function () {
  'use strict';

  const byId = (id) => document.getElementById(id);
  const transcript = byId('transcript');
  const form = byId('command-form');
  const input = byId('command');
  const sendButton = byId('send');
  const endedBox = byId('ended');
  const playAgain = byId('play-again');
  const restartButton = byId('restart');
  const undoButton = byId('undo');
  const saveButton = byId('save');
  const statusLine = byId('status');
  const title = byId('title');

  let engine = null;          // the engine module, once ready
  let game = null;            // { bytes, name, key } of the game being played
  let running = null;         // the promise of the play in progress
  let lines = [];             // every line the game has read, in order
  let replay = [];            // lines still to hand over without waiting
  let waiting = null;         // resolves the game's read in progress
  let typedAhead = [];        // lines entered while the game was busy
  let discarding = false;     // the play is being wound up: show nothing
  let history = [];
  let historyAt = 0;
  let decoders = {};

  function setState(state) {
    document.body.dataset.state = state;
    // Screen readers hear new text as it comes, but not a whole replay.
    transcript.setAttribute('aria-live', replay.length > 0 ? 'off' : 'polite');
    // How long the page took from opening to its first prompt, for measuring.
    if (state === 'waiting' && !document.body.dataset.firstPrompt) {
      document.body.dataset.firstPrompt = String(Math.round(performance.now()));
    }
    const playing = state === 'waiting' || state === 'running';
    input.disabled = !playing;
    sendButton.disabled = !playing;
    restartButton.disabled = game === null;
    undoButton.disabled = game === null || !lines.some((line) => line !== '');
    saveButton.disabled = game === null;
    endedBox.hidden = state !== 'ended';
  }

  function status(text) {
    statusLine.textContent = text;
  }

  // Appends text to the transcript as a text node, in a span of the given
  // class when there is one.
  function show(text, className) {
    if (text === '') return;
    if (className) {
      const span = document.createElement('span');
      span.className = className;
      span.textContent = text;
      transcript.appendChild(span);
    } else {
      transcript.appendChild(document.createTextNode(text));
    }
    if (document.activeElement === input || document.activeElement === document.body) {
      input.scrollIntoView({ block: 'nearest' });
    }
  }

  // What the engine writes: channel 1 is the game's output, 2 its errors.
  function write(channel, bytes) {
    if (discarding) return;
    if (!decoders[channel]) decoders[channel] = new TextDecoder('utf-8');
    show(decoders[channel].decode(bytes, { stream: true }), channel === 2 ? 'error' : '');
  }

  function storageKey() {
    return 'thicket:' + game.key;
  }

  function saveProgress() {
    try {
      localStorage.setItem(storageKey(), JSON.stringify(lines));
    } catch (e) {
      // Storage may be full or refused; play goes on without it.
    }
  }

  function savedProgress() {
    try {
      const saved = JSON.parse(localStorage.getItem(storageKey()) || '[]');
      if (Array.isArray(saved) && saved.every((line) => typeof line === 'string')) return saved;
    } catch (e) {
      // A damaged entry counts as none.
    }
    return [];
  }

  // Hands the game one line, shows it after its prompt as a terminal would,
  // and notes it for resuming.
  function deliver(line, resolve) {
    lines.push(line);
    document.body.dataset.reads = String(lines.length);
    show(line, 'typed');
    if (!discarding) saveProgress();
    setState('running');
    resolve(line + '\n');
  }

  // The engine's read: a line (without its line feed) or null at the end
  // of input.
  function readLine() {
    return new Promise((resolve) => {
      if (discarding) {
        resolve(null);
      } else if (replay.length > 0) {
        deliver(replay.shift(), resolve);
      } else if (typedAhead.length > 0) {
        deliver(typedAhead.shift(), resolve);
      } else {
        waiting = (line) => {
          waiting = null;
          if (line === null) {
            setState('running');
            resolve(null);
          } else {
            deliver(line, resolve);
          }
        };
        setState('waiting');
        if (!document.activeElement || document.activeElement === document.body ||
            document.activeElement === playAgain) {
          input.focus();
        }
      }
    });
  }

  function enter(line) {
    if (waiting) {
      waiting(line);
    } else if (document.body.dataset.state === 'running') {
      typedAhead.push(line);
    }
  }

  // Plays the loaded game from its start, handing it the given lines first.
  async function play(replayLines) {
    await stop();
    transcript.textContent = '';
    decoders = {};
    lines = [];
    replay = replayLines.slice();
    typedAhead = [];
    document.body.dataset.reads = '0';
    setState('running');
    const size = game.bytes.length;
    const text = engine._malloc(Math.max(size, 1));
    engine.HEAPU8.set(game.bytes, text);
    const done = engine.ccall('thicketPlay', 'number', ['number', 'number'], [text, size],
                              { async: true });
    running = Promise.resolve(done).then((status) => {
      engine._free(text);
      return status;
    });
    const myRun = running;
    const exitStatus = await myRun;
    if (running !== myRun || discarding) return;
    running = null;
    for (const channel in decoders) show(decoders[channel].decode(), channel === '2' ? 'error' : '');
    if (exitStatus !== 0 && lines.length === 0 && transcript.querySelector('.error')) {
      setState('error');
      status('The game could not be loaded.');
    } else {
      setState('ended');
      status('The game has ended.');
      playAgain.focus();
    }
  }

  // Winds up the play in progress, if any, showing nothing more of it.
  async function stop() {
    if (!running) return;
    const current = running;
    discarding = true;
    replay = [];
    typedAhead = [];
    if (waiting) waiting(null);
    try {
      await current;
    } finally {
      discarding = false;
      if (running === current) running = null;
    }
  }

  // A small, stable hash of the game's bytes, to key its saved progress.
  function hashBytes(bytes) {
    let a = 0x811c9dc5;
    let b = 0x01000193;
    for (let i = 0; i < bytes.length; i++) {
      a = Math.imul(a ^ bytes[i], 0x01000193) >>> 0;
      b = Math.imul(b ^ bytes[i], 0x5bd1e995) >>> 0;
    }
    return a.toString(16).padStart(8, '0') + b.toString(16).padStart(8, '0') + '-' + bytes.length;
  }

  async function openGame(bytes, name) {
    game = { bytes: bytes, name: name || 'game', key: hashBytes(bytes) };
    title.textContent = game.name;
    document.title = game.name + ' \u2014 thicket';
    const saved = savedProgress();
    status(saved.length > 0 ? 'Resumed where you left off.' : '');
    await play(saved);
  }

  function showLoadFailure(message) {
    transcript.textContent = '';
    show(message, 'error');
    game = null;
    setState('error');
  }

  async function openFile(file) {
    if (!file) return;
    try {
      await openGame(new Uint8Array(await file.arrayBuffer()), file.name);
    } catch (e) {
      showLoadFailure('Error opening game file.');
    }
  }

  // --- Controls ---

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const line = input.value;
    input.value = '';
    if (line !== '') {
      history.push(line);
    }
    historyAt = history.length;
    enter(line);
  });

  input.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      if (history.length === 0) return;
      event.preventDefault();
      historyAt += event.key === 'ArrowUp' ? -1 : 1;
      historyAt = Math.max(0, Math.min(history.length, historyAt));
      input.value = historyAt < history.length ? history[historyAt] : '';
    } else if (event.ctrlKey && (event.key === 'd' || event.key === 'D') && input.value === '') {
      // The end of input, as Ctrl-D at the start of a terminal's line.
      event.preventDefault();
      if (waiting) waiting(null);
    }
  });

  playAgain.addEventListener('click', () => {
    if (game) play([]);
  });
  restartButton.addEventListener('click', () => {
    if (!game) return;
    lines = [];
    saveProgress();
    status('Restarted.');
    play([]).then(() => {});
    input.focus();
  });
  undoButton.addEventListener('click', () => {
    if (!game) return;
    const kept = lines.slice();
    while (kept.length > 0 && kept[kept.length - 1] === '') kept.pop();
    kept.pop();
    status('Took back the last command.');
    play(kept);
    input.focus();
  });
  saveButton.addEventListener('click', () => {
    if (!game) return;
    const blob = new Blob([transcript.textContent], { type: 'text/plain;charset=utf-8' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = game.name.replace(/\.[^.]*$/, '') + '.transcript.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  });

  byId('game-file').addEventListener('change', (event) => openFile(event.target.files[0]));
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (!document.body.classList.contains('published')) openFile(event.dataTransfer.files[0]);
  });

  // --- Start ---

  function decodeBase64(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function start() {
    setState('loading');
    engine = await createThicketEngine({
      thicketReadLine: readLine,
      thicketWrite: write,
      print: () => {},
      printErr: () => {},
    });
    const embedded = byId('thicket-game');
    if (embedded) {
      // A published page: the game is in the page, as base64 text.
      document.body.classList.add('published');
      await openGame(decodeBase64(embedded.textContent), embedded.dataset.name);
      return;
    }
    const url = new URLSearchParams(location.search).get('game');
    if (url) {
      let bytes;
      try {
        const response = await fetch(url);
        if (!response.ok) throw new Error(response.statusText);
        bytes = new Uint8Array(await response.arrayBuffer());
      } catch (e) {
        showLoadFailure('Error opening game file.');
        return;
      }
      await openGame(bytes, decodeURIComponent(url.replace(/[?#].*$/, '').replace(/^.*\//, '')));
      return;
    }
    setState('idle');
    status('Open a game file to play.');
    byId('game-file').focus();
  }

  start();
})();
