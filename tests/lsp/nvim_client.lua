-- A real editor as the client: Neovim (0.7, headless) starts `tavrin-cli lsp`, opens templates of a site that
-- nvim_client_test.sh laid out, and checks what the server answers. Prints "ok: ..." or "FAIL: ..." per
-- check and exits with the number of failures.
local cli = os.getenv('TAVRIN_CLI')
local site = os.getenv('TAVRIN_SITE')
local failures = 0

local function check(cond, what)
  if cond then
    io.stdout:write('ok: ' .. what .. '\n')
  else
    io.stdout:write('FAIL: ' .. what .. '\n')
    failures = failures + 1
  end
end

local function finish()
  io.stdout:flush()
  os.exit(failures == 0 and 0 or 1)
end

local published = {}
local exited, exit_code = false, nil
local client_id = vim.lsp.start_client({
  name = 'tavrin',
  cmd = { cli, 'lsp' },
  root_dir = site,
  handlers = {
    ['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
      published[result.uri] = result.diagnostics
      vim.lsp.diagnostic.on_publish_diagnostics(err, result, ctx, config)
    end,
  },
  on_exit = function(code, _)
    exited, exit_code = true, code
  end,
})
check(client_id ~= nil, 'the server starts')
if not client_id then finish() end

local function open(cmd)
  vim.cmd(cmd)
  local buf = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buf, client_id)
  return buf, vim.uri_from_bufnr(buf)
end

local function wait_diagnostics(uri, pred)
  return vim.wait(10000, function()
    local d = published[uri]
    return d ~= nil and pred(d)
  end, 20)
end

local function has_code(diags, code)
  for _, d in ipairs(diags) do
    if d.code == code and d.source == 'tavrin' then return d end
  end
  return nil
end

local function request(buf, method, line, character)
  local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = line, character = character } }
  local answers = vim.lsp.buf_request_sync(buf, method, params, 10000) or {}
  local a = answers[client_id]
  return a and a.result
end

-- The template with a fault: line 1 has "tittlelen" (a near miss of titlelen).
local buf, uri = open('edit ' .. site .. '/templets/default/index.htm')
check(wait_diagnostics(uri, function(d) return #d > 0 end), 'diagnostics arrive for the template')
local fault = has_code(published[uri] or {}, 'unknown-attr')
check(fault ~= nil, 'the fault is reported with its rule id unknown-attr and source tavrin')
check(fault and fault.range.start.line == 1 and fault.range.start.character == 26, 'at the attribute name')

-- Completion after "{dede:arclist " on line 2.
local completion = request(buf, 'textDocument/completion', 2, 14)
local items = completion and (completion.items or completion) or {}
local labels = {}
for _, item in ipairs(items) do labels[item.label] = true end
check(labels['titlelen'], 'completion after {dede:arclist offers titlelen')
check(not labels['row'], 'completion leaves out the attribute already written')

local hover = request(buf, 'textDocument/hover', 1, 12)
local text = hover and hover.contents and (hover.contents.value or hover.contents) or ''
check(type(text) == 'string' and text:find('arclist', 1, true) and text:find('文档列表', 1, true),
  'hover on arclist describes it in Chinese')

local def = request(buf, 'textDocument/definition', 0, 27)
local loc = def and (def.uri and def or def[1])
check(loc and loc.uri == vim.uri_from_fname(site .. '/templets/default/head.htm'), 'definition on the include opens head.htm')

-- The fix, typed into the buffer: the diagnostic goes away.
published[uri] = nil
vim.api.nvim_buf_set_text(buf, 1, 26, 1, 35, { 'titlelen' })
check(wait_diagnostics(uri, function(d) return has_code(d, 'unknown-attr') == nil end), 'the fixing change clears the diagnostic')

-- A GBK template, read by Neovim as cp936 and sent as UTF-8: the attribute area (400 Chinese characters,
-- 800 bytes in GBK, 1200 in UTF-8) is under DedeCMS's 1024-byte limit, so the tag is read and its
-- attribute checked.
local gbuf, guri = open('edit ++enc=cp936 ' .. site .. '/templets/default/gbk.htm')
check(vim.bo[gbuf].fileencoding == 'cp936', 'the GBK file is read as cp936')
check(wait_diagnostics(guri, function(d) return #d > 0 end), 'diagnostics arrive for the GBK template')
local gd = published[guri] or {}
check(has_code(gd, 'attr-too-long') == nil, 'GBK bytes are counted: the area is not too long')
local g = has_code(gd, 'unknown-attr')
check(g and g.range.start.line == 0 and g.range.start.character == 8 + 23 + 400 + 2,
  'the GBK finding points at the right character')

vim.lsp.stop_client(client_id)
check(vim.wait(10000, function() return exited end, 20), 'the server ends after shutdown and exit')
check(exit_code == 0, 'with exit status 0')
finish()
