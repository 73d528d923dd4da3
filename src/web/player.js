// The player page: runs the engine on a game file and connects it to the
// page. Game text only ever reaches the page as text nodes; nothing from a
// game file is evaluated or parsed as markup.
(function () {
  'use strict';

  const byId = (id) => document.getElementById(id);
  const transcript = byId('transcript');
  const input = byId('command');
  const sendButton = byId('send');
  const endedBox = byId('ended');
  const commandHelp = byId('command-help');
  const playAgain = byId('play-again');
  const restartButton = byId('restart');
  const undoButton = byId('undo');
  const transcriptButton = byId('download-transcript');
  const menu = byId('menu');
  const statusLine = byId('status');
  const title = byId('title');
  const barTitle = byId('bar-title');

  let engine = null;          // the engine module, once ready
  let game = null;            // { bytes, name, key } of the game being played
  let running = null;         // the promise of the play in progress
  let lines = [];             // every line the game has read, in order
  let commandStarts = [];     // the indexes in lines of those read as commands
  let replay = [];            // lines to hand over without waiting
  let replayAt = 0;           // the next of them
  let waiting = null;         // resolves the game's read in progress
  let typedAhead = [];        // lines entered while the game was busy
  let discarding = false;     // the play is being wound up: show nothing
  let history = [];
  let historyAt = 0;
  let decoders = {};
  let columns = 0;            // the transcript's width in characters
  let storageFailed = false;  // the last save was refused
  let focusAtPrompt = false;  // a control asked for the prompt: bring it in view
  let opening = true;        // no prompt has been shown since the page opened

  function setState(state) {
    document.body.dataset.state = state;
    // Screen readers hear new text as it comes, but not a whole replay.
    transcript.setAttribute('aria-live', replayAt < replay.length ? 'off' : 'polite');
    // How long the page took from opening to its first prompt, for measuring.
    if (state === 'waiting' && !document.body.dataset.firstPrompt) {
      document.body.dataset.firstPrompt = String(Math.round(performance.now()));
    }
    const playing = state === 'waiting' || state === 'running';
    // The input sits after the prompt while the game plays, and gives way
    // to the closing text and the ended game's buttons.
    input.hidden = !playing;
    sendButton.hidden = !playing;
    commandHelp.hidden = !playing;
    restartButton.disabled = game === null;
    undoButton.disabled = game === null || commandStarts.length === 0;
    byId('ended-undo').disabled = undoButton.disabled;
    menu.hidden = game === null;
    endedBox.hidden = state !== 'ended';
  }

  function status(text) {
    statusLine.textContent = text;
  }

  // The transcript is made of parts of about kPartLines lines, each a block
  // that starts after a line feed, so that the browser lays out only the
  // parts in view: a long resumed game shows at once.
  const kPartLines = 50;
  let part = null;            // the part text goes to
  let partLines = 0;          // the line feeds in it
  let partEndsLine = true;    // its text ends in a line feed

  // Empties the transcript but for the input, which stays after the text.
  function clearTranscript() {
    while (transcript.firstChild !== input) transcript.firstChild.remove();
    part = null;
  }

  // Appends text to the transcript as a text node, in a span of the given
  // class when there is one.
  function show(text, className) {
    if (text === '') return;
    if (part === null || (partLines >= kPartLines && partEndsLine)) {
      part = document.createElement('span');
      part.className = 'part';
      transcript.insertBefore(part, input);
      partLines = 0;
    }
    if (className) {
      const span = document.createElement('span');
      span.className = className;
      span.textContent = text;
      part.appendChild(span);
    } else {
      part.appendChild(document.createTextNode(text));
    }
    for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) partLines++;
    partEndsLine = text.charCodeAt(text.length - 1) === 10;
  }

  // Brings the input into view; once per prompt, not per text, since each
  // call lays out the whole transcript. After a control of the menu, the
  // prompt takes the focus too.
  function scrollToInput() {
    if (focusAtPrompt) {
      focusAtPrompt = false;
      input.focus({ preventScroll: true });
    }
    if (document.activeElement === input || document.activeElement === document.body) {
      input.scrollIntoView({ block: 'nearest' });
      // The parts that came into view are laid out a frame later, in their
      // true height, which moves the input: once they are, it is brought
      // into view again.
      requestAnimationFrame(() => requestAnimationFrame(() => {
        if (document.activeElement === input && !input.hidden) {
          input.scrollIntoView({ block: 'nearest' });
        }
      }));
    }
  }

  // The prompt just written, "-> " at the end of the text, goes in a span
  // of its own, which the book style draws as a mark; its text stays.
  function markPrompt() {
    const last = part && part.lastChild;
    if (!last || last.nodeType !== Node.TEXT_NODE || !last.data.endsWith('-> ')) return;
    last.data = last.data.slice(0, -3);
    if (last.data === '') last.remove();
    const prompt = document.createElement('span');
    prompt.className = 'prompt';
    prompt.textContent = '-> ';
    part.appendChild(prompt);
  }

  // What the engine writes: channel 1 is the game's output, 2 its errors.
  function write(channel, bytes) {
    if (discarding) return;
    if (!decoders[channel]) decoders[channel] = new TextDecoder('utf-8');
    show(decoders[channel].decode(bytes, { stream: true }), channel === 2 ? 'error' : '');
  }

  // Progress is kept under the game's title and file name, with the hash of
  // the bytes it was played on: a republished game finds it again.
  function storageKey() {
    return 'thicket:' + title.textContent + '\n' + game.name;
  }

  // Stores the lines read so far (or kept, those given); says so at once
  // when the browser refuses (storage full or turned off), and again when it
  // takes them once more.
  function saveProgress(kept = lines) {
    try {
      localStorage.setItem(storageKey(), JSON.stringify({ game: game.key, lines: kept }));
      if (storageFailed) status('Your progress is saved again.');
      storageFailed = false;
    } catch (e) {
      storageFailed = true;
      status('Your progress could not be saved: this browser refused to store it.');
    }
  }

  // The saved lines and the hash of the game they were played on.
  function savedProgress() {
    try {
      const saved = JSON.parse(localStorage.getItem(storageKey()) || 'null');
      if (saved && typeof saved.game === 'string' && Array.isArray(saved.lines) &&
          saved.lines.every((line) => typeof line === 'string')) {
        return saved;
      }
    } catch (e) {
      // A damaged entry counts as none.
    }
    return { game: game.key, lines: [] };
  }

  const encoder = new TextEncoder();
  const lineDecoder = new TextDecoder('utf-8');

  // A line as the game reads it: up to its first NUL and at most 1023 bytes
  // (a character that the cut would split is left out whole).
  function asRead(line) {
    // At most 3 bytes a UTF-16 unit: a short, well-formed line stands whole.
    if (line.length <= 341 && !line.includes('\0') && line.isWellFormed && line.isWellFormed()) {
      return line;
    }
    const nul = line.indexOf('\0');
    const bytes = encoder.encode(nul >= 0 ? line.slice(0, nul) : line);
    let end = Math.min(bytes.length, 1023);
    if (end < bytes.length) {
      while (end > 0 && (bytes[end] & 0xc0) === 0x80) end--;
    }
    return lineDecoder.decode(bytes.subarray(0, end));
  }

  // Hands the game one line, shows it after its prompt as a terminal would,
  // and notes it for resuming. A replayed line was saved already.
  function deliver(line, resolve, replayed) {
    line = asRead(line);
    lines.push(line);
    document.body.dataset.reads = String(lines.length);
    show(line, 'typed');
    if (!replayed && !discarding) saveProgress();
    // A replay stays running from line to line: no controls to update.
    if (document.body.dataset.state !== 'running') setState('running');
    resolve(line + '\n');
  }

  // The engine's note that the line handed last was read as a command.
  function commandRead() {
    commandStarts.push(lines.length - 1);
  }

  // The engine's read: a line (without its line feed) or null at the end
  // of input.
  function readLine() {
    return new Promise((resolve) => {
      if (discarding) {
        resolve(null);
        return;
      }
      markPrompt();
      if (replayAt < replay.length) {
        deliver(replay[replayAt++], resolve, true);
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
        replay = [];
        setState('waiting');
        const idle = !document.activeElement || document.activeElement === document.body;
        if (opening && lines.length === 0 && !focusAtPrompt) {
          // A new game opens on its title screen, the input focused below.
          if (idle) input.focus({ preventScroll: true });
        } else {
          scrollToInput();
          if (idle || document.activeElement === playAgain) input.focus();
        }
        opening = false;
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
    clearTranscript();
    decoders = {};
    saveProgress(replayLines);
    lines = [];
    commandStarts = [];
    replay = replayLines;
    replayAt = 0;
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
    replayAt = 0;
    typedAhead = [];
    if (waiting) waiting(null);
    try {
      await current;
    } finally {
      discarding = false;
      if (running === current) running = null;
    }
  }

  // A small, stable hash of the game's bytes, kept with its progress to tell
  // when the game has changed.
  function hashBytes(bytes) {
    let a = 0x811c9dc5;
    let b = 0x01000193;
    for (let i = 0; i < bytes.length; i++) {
      a = Math.imul(a ^ bytes[i], 0x01000193) >>> 0;
      b = Math.imul(b ^ bytes[i], 0x5bd1e995) >>> 0;
    }
    return a.toString(16).padStart(8, '0') + b.toString(16).padStart(8, '0') + '-' + bytes.length;
  }

  // The file name made readable as a title: without its extension, with
  // spaces for its underscores and hyphens, and a capital first letter.
  function readableTitle(name) {
    const words = name.replace(/(.)\.[^.]*$/, '$1').replace(/[_-]+/g, ' ').trim();
    return words ? words.charAt(0).toUpperCase() + words.slice(1) : name;
  }

  async function openGame(bytes, name) {
    game = { bytes: bytes, name: name || 'game', key: hashBytes(bytes) };
    if (!document.body.classList.contains('published')) {
      title.textContent = readableTitle(game.name);
      document.title = title.textContent;
      barTitle.textContent = title.textContent;
    }
    const saved = savedProgress();
    if (saved.lines.length === 0) {
      status('');
    } else if (saved.game === game.key) {
      status('Resumed where you left off.');
    } else {
      status('The game has changed since your last visit: your lines were replayed in the new version.');
    }
    showSlots();
    await play(saved.lines);
  }

  // Ends the page's loading in a message: thicket's, in the transcript, and
  // the page's own below it.
  function showLoadFailure(message, why) {
    clearTranscript();
    show(message, 'error');
    game = null;
    setState('error');
    status(why || 'The game could not be loaded.');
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

  function submitLine() {
    const line = input.value;
    input.value = '';
    if (line !== '') {
      history.push(line);
    }
    historyAt = history.length;
    enter(line);
  }
  sendButton.addEventListener('click', () => {
    submitLine();
    input.focus();
  });

  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      submitLine();
    } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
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

  // A printable key typed while the focus is elsewhere (on the transcript
  // after a click, on a button) goes to the input; shortcuts, and so
  // selecting and copying text, are left alone, as is a button's Space.
  document.addEventListener('keydown', (event) => {
    if (event.key.length !== 1 || event.ctrlKey || event.metaKey || event.altKey) return;
    const at = document.activeElement;
    if (at === input || input.hidden || event.defaultPrevented) return;
    if (at && (at.tagName === 'INPUT' || at.tagName === 'TEXTAREA' || at.isContentEditable)) return;
    if (at && (at.tagName === 'BUTTON' || at.tagName === 'SUMMARY') && event.key === ' ') return;
    input.focus();
  });

  playAgain.addEventListener('click', () => {
    if (!game) return;
    status('');
    play([]);
  });
  // Plays the lines given from the start, then leaves the player at the
  // prompt, in view and focused, wherever the control was.
  function playToPrompt(kept, said) {
    status(said);
    closeMenu();
    focusAtPrompt = true;
    play(kept);
  }
  restartButton.addEventListener('click', () => {
    if (game) playToPrompt([], 'Restarted.');
  });
  undoButton.addEventListener('click', () => {
    if (!game || commandStarts.length === 0) return;
    // Back to before the last command, with the answers and pauses it read.
    playToPrompt(lines.slice(0, commandStarts[commandStarts.length - 1]),
                 'Took back the last command.');
  });
  // The lines read, one a line: a walkthrough, which thicket --resume and
  // thicket-test read as they stand.
  function download(text, fileName) {
    const blob = new Blob([text], { type: 'text/plain;charset=utf-8' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
  // Downloads are named after the game's title, without the characters
  // that file systems refuse; the file's name when nothing is left.
  function stem() {
    const name = title.textContent.replace(/[\\/:*?"<>|\x00-\x1f\x7f]+/g, ' ')
        .replace(/\s+/g, ' ').replace(/^[ .]+|[ .]+$/g, '');
    return name || game.name.replace(/(.)\.[^.]*$/, '$1');
  }

  byId('download-save').addEventListener('click', () => {
    if (!game) return;
    closeMenu();
    download(lines.map((line) => line + '\n').join(''), stem() + '.walkthrough');
  });
  const saveFile = byId('open-save-file');
  byId('open-save').addEventListener('click', () => saveFile.click());
  saveFile.addEventListener('change', async () => {
    const file = saveFile.files[0];
    saveFile.value = '';
    if (!game || !file) return;
    const kept = (await file.text()).split('\n').map((line) => line.replace(/\r$/, ''));
    if (kept[kept.length - 1] === '') kept.pop();
    playToPrompt(kept, 'Played the lines of ' + file.name + '.');
  });

  // --- Save slots: named copies of the lines read, with their date and
  // number of moves, kept for the game as its progress is. ---

  const slotList = byId('slots');
  const slotName = byId('slot-name');
  const slotsKey = () => 'thicket-slots:' + title.textContent + '\n' + game.name;

  function loadSlots() {
    try {
      const slots = JSON.parse(localStorage.getItem(slotsKey()) || '[]');
      if (Array.isArray(slots)) return slots.filter((slot) => slot && Array.isArray(slot.lines));
    } catch (e) {
      // A damaged list counts as none.
    }
    return [];
  }

  function storeSlots(slots) {
    try {
      localStorage.setItem(slotsKey(), JSON.stringify(slots));
      return true;
    } catch (e) {
      status('The save could not be kept: this browser refused to store it.');
      return false;
    }
  }

  function showSlots() {
    slotList.textContent = '';
    if (!game) return;
    loadSlots().forEach((slot, index) => {
      const item = document.createElement('li');
      const label = document.createElement('span');
      label.className = 'slot-label';
      const date = new Date(slot.date);
      label.textContent = String(slot.name) + ' \u2014 ' + date.toLocaleString() + ', ' +
          slot.moves + (slot.moves === 1 ? ' move' : ' moves');
      item.appendChild(label);
      for (const [text, act] of [['Load', loadSlot], ['Delete', deleteSlot]]) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = text;
        button.setAttribute('aria-label', text + ' ' + String(slot.name));
        button.addEventListener('click', () => act(index));
        item.appendChild(button);
      }
      slotList.appendChild(item);
    });
  }

  function loadSlot(index) {
    const slot = loadSlots()[index];
    if (!slot) return;
    playToPrompt(slot.lines.filter((line) => typeof line === 'string'),
                 'Loaded \u201c' + slot.name + '\u201d.');
  }

  function deleteSlot(index) {
    const slots = loadSlots();
    slots.splice(index, 1);
    if (storeSlots(slots)) showSlots();
  }

  byId('slot-save').addEventListener('click', () => {
    if (!game) return;
    const name = slotName.value.trim() || 'Save ' + (loadSlots().length + 1);
    const slots = loadSlots().filter((slot) => slot.name !== name);
    slots.push({ name: name, date: Date.now(), moves: commandStarts.length,
                 game: game.key, lines: lines.slice() });
    if (storeSlots(slots)) {
      slotName.value = '';
      showSlots();
      status('Saved \u201c' + name + '\u201d.');
    }
  });
  slotName.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') byId('slot-save').click();
  });

  byId('ended-undo').addEventListener('click', () => undoButton.click());
  byId('ended-save').addEventListener('click', () => transcriptButton.click());
  transcriptButton.addEventListener('click', () => {
    if (!game) return;
    closeMenu();
    download(transcript.textContent, stem() + '.transcript.txt');
  });

  // The menu closes on Escape, on a click outside it, and after its controls.
  function closeMenu() {
    if (!menu.open) return;
    const inside = menu.contains(document.activeElement);
    menu.open = false;
    if (inside) menu.querySelector('summary').focus();
  }
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && menu.open) {
      event.preventDefault();
      closeMenu();
    }
  });
  document.addEventListener('click', (event) => {
    if (menu.open && !menu.contains(event.target)) closeMenu();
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

  // A proportional typeface's lines are measured on a sample of text, with
  // room to spare for lines of wider letters.
  const kSample = 'The quick brown fox jumps over the lazy dog, then comes back. '.repeat(2);
  const kSampleRoom = 1.12;

  // The transcript's width in characters, from a probe of 100 of them (in
  // the book style, from the sample); the engine folds new text to fit it.
  function measureColumns() {
    const book = document.body.dataset.style === 'book';
    const probe = document.createElement('span');
    probe.textContent = book ? kSample : '0'.repeat(100);
    probe.setAttribute('aria-hidden', 'true');
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre';
    transcript.appendChild(probe);
    const width = probe.getBoundingClientRect().width / probe.textContent.length *
        (book ? kSampleRoom : 1);
    probe.remove();
    const style = getComputedStyle(transcript);
    const inner = transcript.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    columns = width > 0 ? Math.max(0, Math.floor(inner / width)) : 0;
    document.body.dataset.columns = String(columns);
  }

  async function start() {
    barTitle.textContent = title.textContent;
    setState('loading');
    measureColumns();
    let width = transcript.clientWidth;
    if (window.ResizeObserver) {
      new ResizeObserver(() => {
        if (transcript.clientWidth !== width) measureColumns();
        width = transcript.clientWidth;
      }).observe(transcript);
    }
    engine = await createThicketEngine({
      thicketReadLine: readLine,
      thicketWrite: write,
      thicketColumns: () => columns,
      thicketCommandRead: commandRead,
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
      // The parameter was decoded once already: the name is its last part.
      await openGame(bytes, url.replace(/[?#].*$/, '').replace(/^.*\//, ''));
      return;
    }
    setState('idle');
    status('Open a game file to play.');
    byId('game-file').focus();
  }

  // Whatever fails while the page starts (the engine refused by the browser,
  // a game that cannot be read) ends in a message, never in "loading".
  start().catch(() => {
    if (document.body.dataset.state === 'loading') {
      showLoadFailure('', 'The player could not start in this browser.');
    }
  });
})();
