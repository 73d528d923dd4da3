-- thicket-lsp in Neovim's own LSP client, headless: the set-up that
-- docs/editors.md gives for Neovim 0.7 starts the server on a copy of the
-- Lighthouse with one planted mistake, and every feature is asked for the
-- way an author asks for it, through vim.lsp.buf where that function has an
-- effect to look at (a jump, an edit) and through requests elsewhere. Then
-- the client shuts the server down as Neovim does when it quits, and the
-- set-up starts it again for the next game opened.
--
-- Run as: nvim --headless --clean -c 'luafile neovim_test.lua'
-- with THICKET_SOURCE_DIR (the source tree), THICKET_BIN_DIR (the folder of
-- thicket-lsp, put first on PATH) and THICKET_WORK_DIR (a scratch folder).
-- Exits 0 when all is as expected, 1 at the first difference, which it names.

local source_dir = assert(os.getenv('THICKET_SOURCE_DIR'), 'THICKET_SOURCE_DIR is not set')
local bin_dir = assert(os.getenv('THICKET_BIN_DIR'), 'THICKET_BIN_DIR is not set')
local work_dir = assert(os.getenv('THICKET_WORK_DIR'), 'THICKET_WORK_DIR is not set')

-- A reply or a notification that takes longer than this is a failure, so a
-- server that hangs fails the test instead of stopping it.
local wait_ms = 10000

local step = 'starting'

local function say(text)
  io.stdout:write(text .. '\n')
  io.stdout:flush()
end

local function finish(status)
  for _, client in pairs(vim.lsp.get_active_clients()) do
    client.stop(true)
  end
  vim.cmd((status == 0 and 'qall!') or 'cquit! ' .. status)
end

-- How the server's process ended, once it has: the set-up's client is
-- started with an on_exit of the test's own.
local exit_code, exit_signal
local start_client = vim.lsp.start_client
vim.lsp.start_client = function(config)
  config.on_exit = function(code, signal)
    exit_code, exit_signal = code, signal
  end
  return start_client(config)
end

local function fail(message)
  say('FAIL (' .. step .. '): ' .. message)
  finish(1)
  error('stopped', 0)
end

local function expect(condition, message)
  if not condition then fail(message) end
end

local function read_file(path)
  local f = assert(io.open(path, 'rb'))
  local text = f:read('*a')
  f:close()
  return text
end

local function write_file(path, text)
  local f = assert(io.open(path, 'wb'))
  f:write(text)
  f:close()
end

-- text with its one occurrence of old replaced by new, taken literally.
local function replace_once(text, old, new)
  local from, to = text:find(old, 1, true)
  assert(from, 'not found: ' .. old)
  assert(not text:find(old, to + 1, true), 'found twice: ' .. old)
  return text:sub(1, from - 1) .. new .. text:sub(to + 1)
end

local function buffer_text()
  return table.concat(vim.api.nvim_buf_get_lines(0, 0, -1, false), '\n')
end

local function count(text, word)
  local n, at = 0, 1
  while true do
    local from, to = text:find(word, at, true)
    if not from then return n end
    n, at = n + 1, to + 1
  end
end

-- The (0-based) line and byte column of the first occurrence of needle at or
-- after (1-based) line after_line, plus offset bytes into it.
local function find(needle, offset, after_line)
  local lines = vim.api.nvim_buf_get_lines(0, 0, -1, false)
  for i = after_line or 1, #lines do
    local from = lines[i]:find(needle, 1, true)
    if from then return i - 1, from - 1 + (offset or 0) end
  end
  fail('the buffer holds no ' .. needle)
end

local function put_cursor(line, column)
  vim.api.nvim_win_set_cursor(0, { line + 1, column })
end

-- The one reply of thicket-lsp to a request.
local function request(method, params)
  local replies, err = vim.lsp.buf_request_sync(0, method, params, wait_ms)
  expect(replies, method .. ': no reply within ' .. wait_ms .. ' ms (' .. tostring(err) .. ')')
  local _, reply = next(replies)
  expect(reply, method .. ': no reply')
  expect(not reply.err, method .. ': ' .. vim.inspect(reply.err))
  return reply.result
end

local function hover_text(result)
  local contents = result.contents
  if type(contents) == 'string' then return contents end
  if contents.value then return contents.value end
  local parts = {}
  for _, part in ipairs(contents) do
    table.insert(parts, type(part) == 'string' and part or part.value)
  end
  return table.concat(parts, '\n')
end

local function expect_contains(text, wanted, what)
  expect(text:find(wanted, 1, true), what .. ' lacks ' .. vim.inspect(wanted) .. ':\n' .. text)
end

local function wait_for(what, condition)
  expect(vim.wait(wait_ms, condition, 20), what .. ' within ' .. wait_ms .. ' ms')
end

-- How many times the server has published diagnostics, and the document
-- version of the last ones, so that a test can wait for those of its change.
local published, published_version = 0, nil
local publish = vim.lsp.handlers['textDocument/publishDiagnostics']
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
  published, published_version = published + 1, result and result.version
  return publish(err, result, ctx, config)
end

-- Waits for the diagnostics of the buffer's text as it is now.
local function wait_for_diagnostics(buf, since)
  wait_for('diagnostics of the changed text', function()
    return published > since
      and (published_version == nil or published_version >= vim.lsp.util.buf_versions[buf])
  end)
end

local function run()
  -- The planted mistake: an overlay's "*status*" misspelt, in the cottage.
  local game = work_dir .. '/lighthouse.json'
  local lighthouse = read_file(source_dir .. '/examples/lighthouse.json')
  write_file(game, replace_once(lighthouse,
    '"*status*": {"*if*": "has_key=yes"', '"*stauts*": {"*if*": "has_key=yes"'))

  step = 'the set-up of docs/editors.md'
  local guide = read_file(source_dir .. '/docs/editors.md')
  local setup = guide:match('```lua\n(%-%- thicket%-lsp in Neovim 0%.7.-)```')
  expect(setup, 'docs/editors.md has no lua block starting "-- thicket-lsp in Neovim 0.7"')
  vim.env.PATH = bin_dir .. ':' .. vim.env.PATH
  assert(loadstring(setup, 'docs/editors.md'))()

  step = 'opening the game'
  vim.cmd('edit ' .. vim.fn.fnameescape(game))
  local buf = vim.api.nvim_get_current_buf()
  wait_for('thicket-lsp attached', function()
    local clients = vim.lsp.buf_get_clients(buf)
    local _, client = next(clients)
    return client ~= nil and client.initialized
  end)

  step = 'diagnostics'
  wait_for('the diagnostics of the planted mistake', function()
    return #vim.diagnostic.get(buf) > 0
  end)
  local diagnostics = vim.diagnostic.get(buf)
  expect(#diagnostics == 1, 'one diagnostic expected, got ' .. vim.inspect(diagnostics))
  local planted = diagnostics[1]
  local line, column = find('"*stauts*"', 1)
  expect(planted.lnum == line and planted.col <= column
    and planted.end_lnum == line and planted.end_col >= column + #'*stauts*',
    string.format('the diagnostic is at %d:%d-%d:%d, the mistake at %d:%d-%d',
      planted.lnum, planted.col, planted.end_lnum, planted.end_col,
      line, column, column + #'*stauts*'))
  expect(planted.code == 'unknown-reserved-word', 'code ' .. tostring(planted.code))
  expect(planted.severity == vim.diagnostic.severity.WARN, 'severity ' .. planted.severity)
  expect_contains(planted.message, 'did you mean "*status*"?', 'the message')

  -- Hovers: where, and what the server must show there, as docs/editors.md
  -- shows it after "<!-- hover: NAME -->" (without the markdown's ** and `
  -- and its empty lines).
  local cottage = find('"*if*": "room=cottage"')
  local hovers = {
    { 'key', '"drawer": [', 1, cottage + 1 },
    { 'variable', '"*if*": "drawer=open"', 9 },
    { 'c-line', '"c:try dial"', 3 },
  }
  for _, case in ipairs(hovers) do
    step = 'hover on the ' .. case[1] .. ' of docs/editors.md'
    local shown = guide:match('<!%-%- hover: ' .. case[1]:gsub('%-', '%%-') .. ' %-%->\n(.-)\n\n')
    expect(shown, 'docs/editors.md has no hover after <!-- hover: ' .. case[1] .. ' -->')
    shown = shown:gsub('^    ', ''):gsub('\n    ', '\n')
    put_cursor(find(case[2], case[3], case[4]))
    local hover = request('textDocument/hover', vim.lsp.util.make_position_params())
    expect(hover, 'no hover')
    local text = hover_text(hover):gsub('%*%*', ''):gsub('`', ''):gsub('\n\n+', '\n'):gsub('\n$', '')
    expect(text == shown, 'docs/editors.md shows\n' .. shown .. '\nbut the server gives\n' .. text)
  end

  step = 'definition from a condition'
  local condition_line, condition_column = find('"*if*": "drawer=open"', 9)
  put_cursor(condition_line, condition_column)
  vim.lsp.buf.definition()
  local set_line, set_column = find('"s:drawer=open"', 1)
  wait_for('a jump to the s: that sets drawer', function()
    return vim.api.nvim_win_get_cursor(0)[1] == set_line + 1
  end)
  local cursor = vim.api.nvim_win_get_cursor(0)
  expect(cursor[2] >= set_column and cursor[2] < set_column + #'s:drawer=open',
    'the jump lands at column ' .. cursor[2] .. ', not on s:drawer=open at ' .. set_column)

  step = 'definition from a value'
  put_cursor(find('"*if*": "room=cottage"', 14))
  local value_definition = request('textDocument/definition', vim.lsp.util.make_position_params())
  local value_set_line = find('"s:room=cottage"')
  local locations = value_definition and (value_definition.range and { value_definition }
    or value_definition) or {}
  expect(#locations == 1 and (locations[1].range or locations[1].targetRange).start.line == value_set_line,
    'the definition of cottage is not the s:room=cottage on line ' .. (value_set_line + 1)
      .. ': ' .. vim.inspect(value_definition))

  step = 'references'
  put_cursor(find('%drawer_note%', 1))
  local params = vim.lsp.util.make_position_params()
  params.context = { includeDeclaration = true }
  local references = request('textDocument/references', params)
  local lines = {}
  for _, location in ipairs(references or {}) do
    lines[location.range.start.line] = true
  end
  -- Set in start, when the drawer opens and when the key is taken; read in
  -- the cottage's look.
  for _, needle in ipairs({ '"s:drawer_note=, its drawer shut"', 's:drawer_note=, its drawer open.',
                            's:drawer_note=, its drawer open and empty', '%drawer_note%' }) do
    local at = find(needle)
    expect(lines[at], 'no reference on line ' .. (at + 1) .. ' (' .. needle .. '): '
      .. vim.inspect(references))
  end
  expect(#references == 4, #references .. ' references: ' .. vim.inspect(references))

  -- Completion: where the cursor stands (a text and how far into it) and
  -- labels that must be offered there.
  local completions = {
    { 'variable names in %...%', '%drawer_note%', 1, { 'drawer_note', 'name', 'room', 'has_key' } },
    { 'values in a condition', '"*if*": "room=cottage"', 14, { 'beach', 'cottage', 'lamp', 'tower' } },
    { 'directive letters', '"quit": "e:', 9, { 's:', 'p:', 'c:', 'e:' } },
  }
  for _, case in ipairs(completions) do
    step = 'completion of ' .. case[1]
    put_cursor(find(case[2], case[3]))
    local completion = request('textDocument/completion', vim.lsp.util.make_position_params())
    local items = completion and (completion.items or completion) or {}
    local labels = {}
    for _, item in ipairs(items) do labels[item.label] = true end
    for _, label in ipairs(case[4]) do
      expect(labels[label], 'no completion ' .. label .. ' among ' .. vim.inspect(vim.tbl_keys(labels)))
    end
  end

  step = 'document symbols'
  local symbols = request('textDocument/documentSymbol',
    { textDocument = vim.lsp.util.make_text_document_params() })
  -- The path of names from the outline's top to the first symbol named name.
  local function path_to(list, name)
    for _, symbol in ipairs(list or {}) do
      if symbol.name == name then return { symbol.name } end
      local below = path_to(symbol.children, name)
      if below then
        table.insert(below, 1, symbol.name)
        return below
      end
    end
  end
  local path = path_to(symbols, 'drawer')
  expect(path, 'no symbol "drawer" in the outline: ' .. vim.inspect(symbols))
  local joined = table.concat(path, ' > ')
  expect_contains(joined, 'room=cottage', 'the outline path to "drawer"')
  expect_contains(joined, 'open', 'the outline path to "drawer"')

  step = 'code action'
  -- The editor's own choice of action, made here without a prompt.
  vim.ui.select = function(choices, _, on_choice)
    for _, choice in ipairs(choices) do
      if choice[2].title:find('*status*', 1, true) then return on_choice(choice) end
    end
    fail('no code action offers "*status*": ' .. vim.inspect(choices))
  end
  put_cursor(line, column)
  vim.lsp.buf.code_action()
  wait_for('the quick fix applied', function()
    return not buffer_text():find('*stauts*', 1, true)
  end)
  expect_contains(vim.api.nvim_buf_get_lines(0, line, line + 1, false)[1], '"*status*"',
    'the fixed line')
  wait_for('no diagnostic after the fix', function()
    return #vim.diagnostic.get(buf) == 0
  end)

  step = 'a mistake typed'
  -- One letter changed in place, as typing it would: the overlay of the
  -- tower that waits for the oil now tests a value the game never sets.
  local typed_line, typed_column = find('"*if*": "has_oil=yes"', 17)
  vim.api.nvim_buf_set_text(buf, typed_line, typed_column, typed_line, typed_column + 1, { 'Y' })
  wait_for('a diagnostic of the typed mistake', function()
    local found = vim.diagnostic.get(buf)
    return #found == 1 and found[1].lnum == typed_line and found[1].code == 'never-set-value'
  end)
  vim.api.nvim_buf_set_text(buf, typed_line, typed_column, typed_line, typed_column + 1, { 'y' })
  wait_for('no diagnostic once the mistake is typed away', function()
    return #vim.diagnostic.get(buf) == 0
  end)

  step = 'rename'
  local mark = published
  local before = buffer_text()
  local uses = count(before, 'has_matches')
  expect(uses == 3, 'the Lighthouse names has_matches ' .. uses .. ' times')
  put_cursor(find('s:has_matches=yes', 4))
  vim.lsp.buf.rename('has_box')
  wait_for('the rename applied', function()
    return not buffer_text():find('has_matches', 1, true)
  end)
  local after = buffer_text()
  expect(count(after, 'has_box') == uses,
    'has_box appears ' .. count(after, 'has_box') .. ' times, not ' .. uses)
  expect(#after == #before + uses * (#'has_box' - #'has_matches'), 'the rename changed more')
  -- A rename that missed a use would leave a variable read and never set.
  wait_for_diagnostics(buf, mark)
  expect(#vim.diagnostic.get(buf) == 0,
    'diagnostics after the rename: ' .. vim.inspect(vim.diagnostic.get(buf)))

  step = 'shutdown'
  local first_client = next(vim.lsp.buf_get_clients(buf))
  for _, client in pairs(vim.lsp.get_active_clients()) do
    client.stop()
  end
  wait_for('thicket-lsp ended after shutdown and exit', function()
    return exit_code ~= nil
  end)
  expect(exit_code == 0 and exit_signal == 0,
    'thicket-lsp ended with status ' .. exit_code .. ', signal ' .. exit_signal)

  step = 'a second game after the shutdown'
  -- The set-up starts the server again; the Lighthouse as it is has no
  -- finding.
  local second = work_dir .. '/second.json'
  write_file(second, lighthouse)
  local mark_second = published
  vim.cmd('edit ' .. vim.fn.fnameescape(second))
  local second_buf = vim.api.nvim_get_current_buf()
  wait_for('thicket-lsp started again and attached', function()
    local id, client = next(vim.lsp.buf_get_clients(second_buf))
    return client ~= nil and client.initialized and id ~= first_client
  end)
  expect(first_client ~= nil, 'no client was attached to the first game')
  wait_for_diagnostics(second_buf, mark_second)
  expect(#vim.diagnostic.get(second_buf) == 0,
    'diagnostics on the Lighthouse: ' .. vim.inspect(vim.diagnostic.get(second_buf)))

  say('neovim_test: diagnostics, hover, definition, references, completion,'
    .. ' symbols, code action, typing, rename, shutdown and restart as expected')
  finish(0)
end

local ok, err = pcall(run)
if not ok and err ~= 'stopped' then
  say('FAIL (' .. step .. '): ' .. tostring(err))
  finish(1)
end
