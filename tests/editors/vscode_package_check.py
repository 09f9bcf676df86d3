"""Checks a built .vsix: exactly the files VS Code loads, a manifest whose entry points are in the package, the
program's version, and a client bundle that needs nothing but VS Code and Node.js at run time."""
import json
import re
import subprocess
import sys
import zipfile

vsix, version, ext_dir = sys.argv[1:4]
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def min_version(range_text):
    """The lowest version a '^1.91.0' / '>=1.91.0' range accepts."""
    m = re.search(r"(\d+)\.(\d+)\.(\d+)", range_text)
    return tuple(int(x) for x in m.groups()) if m else None


with zipfile.ZipFile(vsix) as z:
    names = sorted(z.namelist())
    expected = sorted([
        "[Content_Types].xml",
        "extension.vsixmanifest",
        "extension/package.json",
        "extension/readme.md",
        "extension/dist/extension.js",
        "extension/syntaxes/dedecms.injection.tmLanguage.json",
    ])
    check(names == expected, f"files in the package: {names}, expected {expected}")
    manifest = json.loads(z.read("extension/package.json"))
    vsixmanifest = z.read("extension.vsixmanifest").decode()
    bundle = z.read("extension/dist/extension.js").decode() if "extension/dist/extension.js" in names else ""
    readme = z.read("extension/readme.md").decode() if "extension/readme.md" in names else ""

    check(manifest.get("version") == version, f"package.json version {manifest.get('version')}, program {version}")
    check(f'Version="{version}"' in vsixmanifest, "extension.vsixmanifest does not carry the version")

    main = manifest.get("main", "").removeprefix("./")
    check("extension/" + main in names, f"main {main} is not in the package")

    grammars = manifest.get("contributes", {}).get("grammars", [])
    check(len(grammars) == 1, f"expected one grammar, found {len(grammars)}")
    for g in grammars:
        path = "extension/" + g["path"].removeprefix("./")
        check(path in names, f"grammar {path} is not in the package")
        if path in names:
            grammar = json.loads(z.read(path))
            check(grammar.get("scopeName") == g.get("scopeName"),
                  f"grammar scope {grammar.get('scopeName')} is contributed as {g.get('scopeName')}")
            check(grammar.get("injectionSelector", "").startswith("L:text.html"), "the grammar is no HTML injection")
        check({"text.html.basic", "text.html.derivative"} <= set(g.get("injectTo", [])),
              f"the grammar is injected into {g.get('injectTo')}, not VS Code's HTML")

    # Every setting the client reads is declared, and the command it registers is contributed.
    props = manifest.get("contributes", {}).get("configuration", {}).get("properties", {})
    for key in ("tavrin.path", "tavrin.dedecms", "tavrin.encoding", "tavrin.disable", "tavrin.trace.server"):
        check(key in props, f"setting {key} is not declared")
    commands = [c["command"] for c in manifest.get("contributes", {}).get("commands", [])]
    check("tavrin.restartServer" in commands, "command tavrin.restartServer is not contributed")
    check("tavrin.restartServer" in bundle, "the bundle does not register tavrin.restartServer")
    check("onLanguage:html" in manifest.get("activationEvents", []), "the extension does not start on HTML files")
    check(manifest.get("extensionKind") == ["workspace"], "the extension must run where the templates are")

    # Bundled: at run time only VS Code's API and Node.js's own modules are loaded.
    builtins = set(json.loads(subprocess.check_output(
        ["node", "-p", "JSON.stringify(require('module').builtinModules)"], text=True)))
    required = set(re.findall(r"""require\(["']([^"']+)["']\)""", bundle))
    foreign = sorted(r for r in required if r != "vscode" and r.removeprefix("node:") not in builtins)
    check(not foreign, f"the bundle loads modules that are not in the package: {foreign}")
    check("vscode" in required, "the bundle does not load the vscode API")

    # The client library must run on the oldest VS Code the manifest accepts.
    ours = min_version(manifest.get("engines", {}).get("vscode", ""))
    with open(f"{ext_dir}/node_modules/vscode-languageclient/package.json") as f:
        theirs = min_version(json.load(f).get("engines", {}).get("vscode", ""))
    check(ours is not None and theirs is not None and ours >= theirs,
          f"engines.vscode accepts {ours}, vscode-languageclient needs {theirs}")

    check("files.encoding" in readme and "gbk" in readme, "the README does not tell GBK sites about files.encoding")

for f in failures:
    print("FAIL:", f)
print(f"{len(names)} files in {vsix}; {len(failures)} problems")
sys.exit(1 if failures else 0)
