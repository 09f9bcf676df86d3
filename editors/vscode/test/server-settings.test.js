// The settings a VS Code user can choose, built by the extension's own code (src/settings.ts) and sent to the
// real `tavrin-cli lsp` the way the extension sends them: as initializationOptions and as
// workspace/didChangeConfiguration. Every value package.json offers must be accepted (no warning from the
// server), and encoding and disable must change the findings as .tavrin.json would.
// usage: node test/server-settings.test.js TAVRIN_CLI
'use strict';
const assert = require('assert');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const esbuild = require('esbuild');
const rpc = require('vscode-languageserver-protocol/node');

const cli = process.argv[2];
const extDir = path.join(__dirname, '..');
const manifest = require(path.join(extDir, 'package.json'));
const declared = manifest.contributes.configuration.properties;

// src/settings.ts, compiled as the bundle compiles it.
function loadSettingsModule() {
  const out = esbuild.buildSync({
    entryPoints: [path.join(extDir, 'src/settings.ts')],
    bundle: true,
    format: 'cjs',
    platform: 'node',
    write: false,
  });
  const mod = { exports: {} };
  new Function('module', 'exports', 'require', out.outputFiles[0].text)(mod, mod.exports, require);
  return mod.exports;
}
const { serverSettings } = loadSettingsModule();

// What VS Code's configuration would answer: the user's value, else the default package.json declares.
function sent(user) {
  for (const key of Object.keys(user)) assert.ok(`tavrin.${key}` in declared, `tavrin.${key} is not declared`);
  const get = (key, fallback) => {
    if (key in user) return user[key];
    const d = declared[`tavrin.${key}`];
    return d && 'default' in d ? d.default : fallback;
  };
  return { tavrin: serverSettings(get) };
}

// 342 Chinese characters in one value: 1026 bytes of UTF-8, 684 of GBK; DedeCMS reads at most 1024.
const longTag = `{dede:arclist keyword='${'中'.repeat(342)}' row='1'}[field:title/]{/dede:arclist}\n`;

class Server {
  constructor(initializationOptions, dir) {
    this.proc = spawn(cli, ['lsp'], { cwd: dir, stdio: ['pipe', 'pipe', 'inherit'] });
    this.conn = rpc.createProtocolConnection(
      new rpc.StreamMessageReader(this.proc.stdout),
      new rpc.StreamMessageWriter(this.proc.stdin),
    );
    this.warnings = [];
    this.waiting = [];
    this.conn.onNotification(rpc.ShowMessageNotification.type, (m) => {
      if (m.type <= rpc.MessageType.Warning) this.warnings.push(m.message);
    });
    this.conn.onNotification(rpc.PublishDiagnosticsNotification.type, (p) => {
      const w = this.waiting.shift();
      if (w) w(p);
    });
    this.conn.listen();
    this.initializationOptions = initializationOptions;
    this.dir = dir;
  }

  async start() {
    await this.conn.sendRequest(rpc.InitializeRequest.type, {
      processId: process.pid,
      rootUri: pathToFileURL(this.dir).href,
      workspaceFolders: [{ uri: pathToFileURL(this.dir).href, name: 'site' }],
      capabilities: {},
      initializationOptions: this.initializationOptions,
    });
    await this.conn.sendNotification(rpc.InitializedNotification.type, {});
  }

  nextDiagnostics() {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no diagnostics within 30 s')), 30000);
      this.waiting.push((p) => {
        clearTimeout(timer);
        resolve(p.diagnostics.map((d) => d.code).sort());
      });
    });
  }

  async open(file) {
    const next = this.nextDiagnostics();
    await this.conn.sendNotification(rpc.DidOpenTextDocumentNotification.type, {
      textDocument: { uri: pathToFileURL(file).href, languageId: 'html', version: 1, text: fs.readFileSync(file, 'utf8') },
    });
    return next;
  }

  async change(settings) {
    const next = this.nextDiagnostics();
    await this.conn.sendNotification(rpc.DidChangeConfigurationNotification.type, { settings });
    return next;
  }

  async stop() {
    await this.conn.sendRequest(rpc.ShutdownRequest.type);
    const exited = new Promise((resolve) => this.proc.on('exit', resolve));
    await this.conn.sendNotification(rpc.ExitNotification.type);
    const code = await exited;
    this.conn.dispose();
    return code;
  }
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-vscode-settings-'));
  const file = path.join(dir, 'long.htm');
  fs.writeFileSync(file, longTag); // UTF-8 on disk
  let passed = 0;
  const failed = [];
  const check = async (name, fn) => {
    try {
      await fn();
      passed++;
    } catch (e) {
      failed.push(name);
      console.log(`FAIL ${name}: ${e.message}`);
    }
  };
  try {
    // Through workspace/didChangeConfiguration: every value offered, and what encoding and disable do.
    const server = new Server(sent({}), dir);
    await server.start();
    await check('defaults', async () => assert.deepStrictEqual(await server.open(file), ['attr-too-long']));
    const cases = [];
    for (const v of declared['tavrin.dedecms'].enum) cases.push([{ dedecms: v }, ['attr-too-long']]);
    for (const v of declared['tavrin.encoding'].enum)
      cases.push([{ encoding: v }, v === 'gbk' ? [] : ['attr-too-long']]);
    cases.push([{ disable: ['attr-too-long'] }, []]);
    cases.push([{ disable: ['unknown-attr'], encoding: 'gbk', dedecms: '5.7sp2' }, []]);
    cases.push([{}, ['attr-too-long']]); // back to nothing set
    for (const [user, want] of cases) {
      await check(`change ${JSON.stringify(user)}`, async () => {
        assert.deepStrictEqual(await server.change(sent(user)), want);
      });
    }
    await check('no warnings', async () => assert.deepStrictEqual(server.warnings, []));
    await check('clean exit', async () => assert.strictEqual(await server.stop(), 0));

    // Through initializationOptions.
    const gbk = new Server(sent({ encoding: 'gbk', disable: ['unknown-attr'] }), dir);
    await gbk.start();
    await check('initializationOptions', async () => assert.deepStrictEqual(await gbk.open(file), []));
    await check('no warnings at start', async () => assert.deepStrictEqual(gbk.warnings, []));
    await gbk.stop();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed.length} failed`);
  process.exit(failed.length ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
