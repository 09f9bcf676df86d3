-- DedeCMS templates in Neovim: starts `tavrin-cli lsp` for HTML templates.
-- Put this file in your runtime path (for example ~/.config/nvim/lua/tavrin.lua) and call
--   require('tavrin').setup()
-- from init.lua. Options: { cmd = { 'tavrin-cli', 'lsp' }, filetypes = { 'html', 'htm' }, settings = {...} }
-- where settings takes the keys of .tavrin.json (dedecms, encoding, root, style, disable).
--
-- Neovim 0.7 (Debian 12's) has no vim.lsp.start: the 0.7 form below starts one client per template tree
-- and attaches each HTML buffer to it. Neovim 0.8 and later can use the shorter vim.lsp.start form; that
-- form is not tested here (only 0.7 is available on the build machines), the 0.7 one is, by
-- tests/lsp/nvim_client.lua.
--
-- GBK sites: open templates with `:e ++enc=cp936 FILE` (or set fileencodings=ucs-bom,utf-8,cp936), as
-- Neovim otherwise reads bytes it cannot decode as latin1. The server measures DedeCMS's byte limits in
-- GBK bytes whatever the editor sends.
local M = {}

local function root_of(path)
  -- The folder above a templets/ folder, else the nearest .tavrin.json's folder, else the file's folder.
  local dir = vim.fn.fnamemodify(path, ':p:h')
  local templets = vim.fn.finddir('templets', dir .. ';')
  if templets ~= '' and dir:find('/templets/', 1, true) then
    return vim.fn.fnamemodify(dir:sub(1, dir:find('/templets/', 1, true) - 1), ':p')
  end
  local settings = vim.fn.findfile('.tavrin.json', dir .. ';')
  if settings ~= '' then return vim.fn.fnamemodify(settings, ':p:h') end
  return dir
end

function M.setup(opts)
  opts = opts or {}
  local cmd = opts.cmd or { 'tavrin-cli', 'lsp' }
  local filetypes = opts.filetypes or { 'html', 'htm' }
  if vim.fn.executable(cmd[1]) ~= 1 then
    vim.notify('tavrin: 找不到 ' .. cmd[1] .. '，请安装 Tavrin 或在 setup{cmd=...} 中给出路径', vim.log.levels.WARN)
    return
  end
  local clients = {}  -- root folder -> client id

  local function attach(buf)
    local name = vim.api.nvim_buf_get_name(buf)
    if name == '' then return end
    local root = root_of(name)
    if vim.lsp.start then
      -- Neovim 0.8 and later (untested here).
      vim.lsp.start({
        name = 'tavrin',
        cmd = cmd,
        root_dir = root,
        init_options = { tavrin = opts.settings or {} },
      }, { bufnr = buf })
      return
    end
    -- Neovim 0.7.
    local id = clients[root]
    if not id or not vim.lsp.get_client_by_id(id) then
      id = vim.lsp.start_client({
        name = 'tavrin',
        cmd = cmd,
        root_dir = root,
        workspace_folders = { { uri = vim.uri_from_fname(root), name = root } },
        init_options = { tavrin = opts.settings or {} },
      })
      clients[root] = id
    end
    if id then vim.lsp.buf_attach_client(buf, id) end
  end

  vim.api.nvim_create_autocmd('FileType', {
    pattern = filetypes,
    callback = function(args) attach(args.buf) end,
  })
end

return M
