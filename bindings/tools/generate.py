#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes each binding's declarations from the manifest the build makes (build/<preset>/bindings/manifest.json).

The files it writes are committed; only the idiomatic layers beside them are written by hand:
    bindings/python/tavropos/_declarations.py
    bindings/node/declarations.js, bindings/node/index.d.ts
    bindings/dotnet/TavroPos/Native.g.cs
    bindings/pascal/TavroPos.inc

Usage: generate.py MANIFEST            rewrite them in place (bindings/regenerate builds the manifest and runs this)
       generate.py MANIFEST --check    fail (exit 1) naming each file that is not what this script would write
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
NOTE = "Written by bindings/tools/generate.py from the build's manifest of TavroPos.exports.inc; run bindings/regenerate."

# Constant groups that become enums, with each binding's name for them.
ENUMS = (  # group, prefix, English type name, doc
    ("reason", "TAVROPOS_", "Reason", "Reason codes of TavroPos_LastError()"),
    ("status", "TAVROPOS_STATUS_", "Status", "Results of _Le_Status() and Printer status"),
    ("drawer", "TAVROPOS_DRAWER_", "DrawerStatus", "Results of _Le_Status_Gaveta()"),
    ("family", "TAVROPOS_FAMILY_", "Family", "Printer family codes (the modelo argument)"),
    ("link", "TAVROPOS_LINK_", "LinkKind", "Results of TavroPos_LinkKind()"),
)


def load(path):
    m = json.loads(pathlib.Path(path).read_text(encoding="utf-8"))
    m["constants"].sort(key=lambda c: (c["group"], c["value"], c["name"]))
    m["declarations"] = []  # every C function: (name, result, [(arg, kind)], form, text, flat name)
    for e in m["exports"]:
        args = [(a["name"], a["kind"]) for a in e["arguments"]]
        m["declarations"].append(dict(name=e["name"], result=e["result"], args=args, form=e["form"],
                                      text=e.get("text"), flat=None))
    for e in m["exports"]:
        if e["form"] == "printer":
            args = [("printer", "printer")] + [(a["name"], a["kind"]) for a in e["arguments"]]
            m["declarations"].append(dict(name=e["twin"], result=e["result"], args=args, form="twin",
                                          text=e["text"], flat=e["name"]))
    return m


def member(name, prefix):
    """TAVROPOS_E_CONNECTION_REFUSED → E_CONNECTION_REFUSED → CONNECTION_REFUSED (the E_ goes)."""
    s = name[len(prefix):]
    return s[2:] if s.startswith("E_") else s


def pascal_case(upper):
    return "".join(w.capitalize() for w in upper.split("_"))


def groups(m):
    for group, prefix, type_name, doc in ENUMS:
        yield type_name, doc, [(member(c["name"], prefix), c) for c in m["constants"] if c["group"] == group]


def reasons(m):
    """The reason codes, as groups() gives them: (member name, constant)."""
    return next(g for g in groups(m) if g[0] == "Reason")[2]


def limits(m):
    return [c for c in m["constants"] if c["group"] in ("limit", "version")]


# ---- Python --------------------------------------------------------------------------------------------------

def python(m):
    out = ['# SPDX-License-Identifier: MIT', '# ' + NOTE,
           '"""The library\'s C declarations, constants and reason categories, as data for ctypes."""', '',
           'import enum', '', 'VERSION = "%s"' % m["version"], '',
           '# name: (result kind, ((argument, kind), ...), form, text, flat export of a twin)', 'DECLARATIONS = {']
    for d in m["declarations"]:
        args = "".join("(%r, %r), " % a for a in d["args"])
        out.append("    %r: (%r, (%s), %r, %r, %r)," % (d["name"], d["result"], args.rstrip(", ") + ("," if len(d["args"]) == 1 else ""),
                                                     d["form"], d["text"], d["flat"]))
    out += ['}', '']
    for c in limits(m):
        out.append("%s = %d" % (c["name"], c["value"]))
    for type_name, doc, members in groups(m):
        out += ['', '', 'class %s(enum.IntEnum):' % type_name, '    """%s."""' % doc, '']
        for name, c in members:
            out.append("    %s = %d" % (name, c["value"]))
    out += ['', '', '# Reason → "connection", "argument" or "none": which exception a failed call raises.',
            'REASON_CATEGORIES = {']
    for name, c in reasons(m):
        out.append("    Reason.%s: %r," % (name, c["category"]))
    out += ['}', '']
    return "\n".join(out)


# ---- Node ----------------------------------------------------------------------------------------------------

KOFFI = {"int32": "int32_t", "uint32": "uint32_t", "text": "const char *", "chars": "char *",
         "bytes": "const uint8_t *", "buffer": "uint8_t *", "int32_array": "int32_t *", "printer": "uintptr_t"}
# A handle is declared as its address (uintptr_t, passed as a pointer is on every ABI koffi serves), so it can be
# posted to the worker thread that runs a printer's asynchronous calls.
TS_ARG = {"int32": "number", "uint32": "number", "text": "string | Uint8Array | null",
          "chars": "string | Uint8Array | null", "bytes": "Uint8Array | null", "buffer": "Uint8Array",
          "int32_array": "Int32Array", "printer": "number"}
TS_RESULT = {"int32": "number", "text": "string", "buffer": "unknown", "printer": "number"}


def node(m):
    out = ['// SPDX-License-Identifier: MIT', '// ' + NOTE, "'use strict';", '',
           '// name: [result, [[argument, kind, koffi type], ...], form, text, flat export of a twin, result koffi type]',
           'const DECLARATIONS = Object.freeze({']
    for d in m["declarations"]:
        args = ", ".join("[%s, %s, %s]" % (json.dumps(a), json.dumps(k), json.dumps(KOFFI[k])) for a, k in d["args"])
        out.append("  %s: [%s, [%s], %s, %s, %s, %s]," % (d["name"], json.dumps(d["result"]), args, json.dumps(d["form"]),
                                                         json.dumps(d["text"]), json.dumps(d["flat"]),
                                                         json.dumps(KOFFI[d["result"]])))
    out += ['});', '', 'const LIMITS = Object.freeze({']
    for c in limits(m):
        out.append("  %s: %d," % (c["name"], c["value"]))
    out.append('});')
    names = []
    for type_name, doc, members in groups(m):
        out += ['', '/** %s. */' % doc, 'const %s = Object.freeze({' % type_name]
        for name, c in members:
            out.append("  %s: %d," % (pascal_case(name), c["value"]))
        out.append('});')
        names.append(type_name)
    out += ['', '/** Reason code → the stable `code` of the error it raises, and its category. */',
            'const REASONS = Object.freeze({']
    for name, c in reasons(m):
        out.append("  %d: Object.freeze({ code: %s, category: %s })," % (
            c["value"], json.dumps(c["name"]), json.dumps(c["category"])))
    out += ['});', '',
            'module.exports = { VERSION: %s, DECLARATIONS, LIMITS, REASONS, %s };' % (json.dumps(m["version"]), ", ".join(names)), '']
    return "\n".join(out)


def node_dts(m):
    out = ['// SPDX-License-Identifier: MIT', '// ' + NOTE, '// The hand-written layer (Printer, errors, enums of the arguments) is declared in printer.d.ts.',
           '', "export * from './printer';", '',
           'export const VERSION: string;']
    for c in limits(m):
        out.append("export const %s: %d;" % (c["name"], c["value"]))
    for type_name, doc, members in groups(m):
        out += ['', '/** %s. */' % doc, 'export declare const %s: {' % type_name]
        for name, c in members:
            out.append("  readonly %s: %d;" % (pascal_case(name), c["value"]))
        out.append('};')
        out.append('export type %s = (typeof %s)[keyof typeof %s];' % (type_name, type_name, type_name))
    out += ['', '/** The flat exports and the handle functions by their C names: arguments checked, texts as UTF-8 strings or bytes. */',
            'export declare const native: {']
    for d in m["declarations"]:
        args = ", ".join("%s: %s" % (a, TS_ARG[k]) for a, k in d["args"])
        out.append("  %s(%s): %s;" % (d["name"], args, TS_RESULT[d["result"]]))
    out += ['};', '']
    return "\n".join(out)


# ---- C# ------------------------------------------------------------------------------------------------------

CS_ARG = {"int32": "int", "uint32": "uint", "text": "byte[]", "chars": "[In, Out] byte[]", "bytes": "byte[]",
          "buffer": "[In, Out] byte[]", "int32_array": "[In, Out] int[]", "printer": "IntPtr"}
CS_RESULT = {"int32": "int", "text": "IntPtr", "buffer": "IntPtr", "printer": "IntPtr"}


def dotnet(m):
    out = ['// SPDX-License-Identifier: MIT', '// ' + NOTE,
           '// Every C function of the library by its own name: cdecl, int for int32_t, NUL-terminated byte arrays for',
           '// texts (NativeText makes them), IntPtr for a printer handle and for the texts the library owns.',
           'using System;', 'using System.Runtime.InteropServices;', '', 'namespace TavroPos', '{',
           '    public static partial class Native', '    {', '        public const string LibraryName = "TavroPos";',
           '        public const string Version = "%s";' % m["version"], '']
    for d in m["declarations"]:
        args = ", ".join("%s %s" % (CS_ARG[k], a) for a, k in d["args"])
        out.append('        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "%s")]' % d["name"])
        out.append('        public static extern %s %s(%s);' % (CS_RESULT[d["result"]], d["name"], args))
    out += ['', '        /// <summary>"connection", "argument" or "none": which exception a failed call raises.</summary>',
            '        public static string Category(Reason reason)', '        {', '            switch (reason)', '            {']
    by_cat = {}
    for name, c in reasons(m):
        by_cat.setdefault(c["category"], []).append(pascal_case(name))
    for cat in sorted(by_cat):
        for n in by_cat[cat]:
            out.append('                case Reason.%s:' % n)
        out.append('                    return "%s";' % cat)
    out += ['                default:', '                    return "connection";', '            }', '        }', '    }', '',
            '    /// <summary>The limits of TavroPos.h.</summary>', '    public static class Limits', '    {']
    for c in limits(m):
        out.append('        public const int %s = %d;' % (pascal_case(c["name"][len("TAVROPOS_"):]), c["value"]))
    out.append('    }')
    for type_name, doc, members in groups(m):
        out += ['', '    /// <summary>%s.</summary>' % doc, '    public enum %s' % type_name, '    {']
        for name, c in members:
            out.append('        %s = %d,' % (pascal_case(name), c["value"]))
        out.append('    }')
    out += ['}', '']
    return "\n".join(out)


# ---- Pascal --------------------------------------------------------------------------------------------------

PAS_ARG = {"int32": "Integer", "uint32": "Cardinal", "text": "PAnsiChar", "chars": "PAnsiChar", "bytes": "PByte",
           "buffer": "PByte", "int32_array": "PInteger", "printer": "PTavroPosPrinter"}
PAS_RESULT = {"int32": "Integer", "text": "PAnsiChar", "buffer": "PByte", "printer": "PTavroPosPrinter"}


def pascal(m):
    out = ['// SPDX-License-Identifier: MIT', '{ ' + NOTE + '', '  Included by TavroPos.pas in its interface. }', '',
           'type', '  { A printer opened with TavroPos_Open: opaque. }', '  PTavroPosPrinter = type Pointer;', '',
           'const', "  TAVROPOS_VERSION_TEXT = '%s';" % m["version"]]
    for c in m["constants"]:
        out.append("  %s = %d;" % (c["name"], c["value"]))
    out.append('')
    for d in m["declarations"]:
        params, run = [], []
        for i, (a, k) in enumerate(d["args"]):
            run.append(a)
            if i + 1 == len(d["args"]) or d["args"][i + 1][1] != k:
                params.append("%s: %s" % (", ".join(run), PAS_ARG[k]))
                run = []
        sig = "(%s)" % "; ".join(params) if params else ""
        out.append("function %s%s: %s; cdecl;" % (d["name"], sig, PAS_RESULT[d["result"]]))
        out.append("  external TavroPosLibrary name '%s';" % d["name"])
    out.append('')
    out.append('{ Which exception a failed call raises: 1 connection, 2 argument, 0 none. }')
    out.append('function TavroPosReasonCategory(Reason: Integer): Integer;')
    out.append('')
    return "\n".join(out)


def pascal_impl(m):
    out = ['// SPDX-License-Identifier: MIT', '{ ' + NOTE + '', '  Included by TavroPos.pas in its implementation. }', '',
           'function TavroPosReasonCategory(Reason: Integer): Integer;', 'begin', '  case Reason of']
    code = {"none": 0, "connection": 1, "argument": 2}
    for name, c in reasons(m):
        out.append("    %s: Result := %d;" % (c["name"], code[c["category"]]))
    out += ['  else', '    Result := 1;', '  end;', 'end;', '']
    return "\n".join(out)


FILES = (
    ("bindings/python/tavropos/_declarations.py", python),
    ("bindings/node/declarations.js", node),
    ("bindings/node/index.d.ts", node_dts),
    ("bindings/dotnet/TavroPos/Native.g.cs", dotnet),
    ("bindings/pascal/TavroPos.inc", pascal),
    ("bindings/pascal/TavroPosImpl.inc", pascal_impl),
)


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] != "--check"):
        print(__doc__, file=sys.stderr)
        return 2
    m = load(argv[1])
    stale = []
    for rel, make in FILES:
        path = ROOT / rel
        text = make(m)
        if len(argv) == 3:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                stale.append(rel)
        else:
            path.write_text(text, encoding="utf-8")
    for rel in stale:
        print("%s is out of date with the export list: run bindings/regenerate" % rel, file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
