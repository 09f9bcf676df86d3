// Starts `tavrin-cli lsp` for HTML templates and hands it the editor's settings. Everything about DedeCMS
// (checks, completion, hover, definitions, fixes, `.tavrin.json`) lives in the server, so any editor that
// speaks the protocol gets the same; this file only finds the program and wires it up.
import * as fs from 'fs';
import * as path from 'path';
import * as vscode from 'vscode';
import {
  DidChangeConfigurationNotification,
  LanguageClient,
  LanguageClientOptions,
  ServerOptions,
  TransportKind,
} from 'vscode-languageclient/node';
import { serverSettings } from './settings';

const section = 'tavrin';
const program = 'tavrin-cli';

let client: LanguageClient | undefined;
let output: vscode.LogOutputChannel | undefined;
let settingsFiles: vscode.FileSystemWatcher | undefined;

function isExecutable(file: string): boolean {
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

function onPath(name: string): string | undefined {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const file = path.join(dir, name);
    if (dir && isExecutable(file)) return file;
  }
  return undefined;
}

// The program to start, or the message that says why there is none.
function findServer(): { file?: string; problem?: string } {
  const setting = vscode.workspace.getConfiguration(section).get<string>('path', '').trim();
  if (setting) {
    const file = setting.startsWith('~/') ? path.join(process.env.HOME ?? '', setting.slice(2)) : setting;
    if (isExecutable(file)) return { file };
    return {
      problem: `设置 tavrin.path 指向的 ${setting} 不存在或不可执行。(tavrin.path: ${setting} is missing or not executable.)`,
    };
  }
  const file = onPath(program);
  if (file) return { file };
  return {
    problem:
      `在 PATH 中找不到 ${program}：请安装 Tavrin，或在设置 tavrin.path 中填写 ${program} 的完整路径。` +
      `(${program} was not found on PATH: install Tavrin or set tavrin.path to its full path.)`,
  };
}

// What the server is sent: at start as initializationOptions, after a change as
// workspace/didChangeConfiguration, in the same shape.
function currentSettings(): Record<string, unknown> {
  const config = vscode.workspace.getConfiguration(section);
  return { [section]: serverSettings((key, fallback) => config.get(key, fallback)) };
}

async function start(): Promise<void> {
  const found = findServer();
  if (!found.file) {
    const open = '打开设置 (Open Settings)';
    vscode.window.showErrorMessage(found.problem ?? '', open).then((choice) => {
      if (choice === open) vscode.commands.executeCommand('workbench.action.openSettings', `${section}.path`);
    });
    return;
  }
  output ??= vscode.window.createOutputChannel('Tavrin', { log: true });
  const serverOptions: ServerOptions = { command: found.file, args: ['lsp'], transport: TransportKind.stdio };
  const clientOptions: LanguageClientOptions = {
    documentSelector: [
      { scheme: 'file', pattern: '**/*.{htm,html,HTM,HTML}' },
      { scheme: 'untitled', language: 'html' },
    ],
    initializationOptions: currentSettings(),
    // A changed .tavrin.json is read again (workspace/didChangeWatchedFiles).
    synchronize: { fileEvents: settingsFiles },
    outputChannel: output,
  };
  client = new LanguageClient(section, 'Tavrin', serverOptions, clientOptions);
  try {
    await client.start();
  } catch (error) {
    output.error(String(error));
    vscode.window.showErrorMessage(`${found.file} lsp 启动失败 (failed to start)：${String(error)}`);
  }
}

async function stop(): Promise<void> {
  const running = client;
  client = undefined;
  if (running) await running.stop().catch(() => undefined);
}

export async function activate(context: vscode.ExtensionContext): Promise<void> {
  settingsFiles = vscode.workspace.createFileSystemWatcher('**/.tavrin.json');
  context.subscriptions.push(
    settingsFiles,
    vscode.commands.registerCommand('tavrin.restartServer', async () => {
      await stop();
      await start();
    }),
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (event.affectsConfiguration(`${section}.path`)) {
        await stop();
        await start();
      } else if (event.affectsConfiguration(section) && client?.isRunning()) {
        await client.sendNotification(DidChangeConfigurationNotification.type, { settings: currentSettings() });
      }
    }),
  );
  await start();
}

export function deactivate(): Promise<void> {
  return stop();
}
