// The settings the server reads, under the keys of `.tavrin.json`. One left empty is not sent, so the
// server's own order (`.tavrin.json`, then these, then its defaults) decides. Kept apart from the VS Code
// API so that a test can hand what it builds to the real server.

// Reads a setting of the `tavrin` section, as vscode.WorkspaceConfiguration.get does.
export type SettingReader = <T>(key: string, fallback: T) => T;

export function serverSettings(get: SettingReader): Record<string, unknown> {
  const settings: Record<string, unknown> = {};
  for (const key of ['dedecms', 'encoding']) {
    const value = get<string>(key, '');
    if (value) settings[key] = value;
  }
  const disable = get<string[]>('disable', []);
  if (disable.length > 0) settings.disable = disable;
  return settings;
}
