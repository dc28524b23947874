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

# Constant groups that become enums: group, prefix, English type name, Pascal type name (None: the Pascal unit
# keeps the integer constants), doc, and names of other groups that belong to it too. No enum holds two names for
# one value, so that a value read back has one name: the meaning of its family.
ENUMS = (
    ("reason", "TAVROPOS_", "Reason", None, "Reason codes of TavroPos_LastError()", ()),
    ("status", "TAVROPOS_STATUS_", "Status", None,
     "Results of _Le_Status() for families 0, 1 and 3 (DLE EOT 1)", ()),
    ("paper_status", "TAVROPOS_STATUS_", "PaperStatus", None,
     "Results of _Le_Status() for family 2 (ESC v 1, the paper sensor)", ("TAVROPOS_STATUS_NONE",)),
    ("drawer", "TAVROPOS_DRAWER_", "DrawerStatus", None, "Results of _Le_Status_Gaveta()", ()),
    ("family", "TAVROPOS_FAMILY_", "Family", None, "Printer family codes (the modelo argument)", ()),
    ("link", "TAVROPOS_LINK_", "LinkKind", None, "Results of TavroPos_LinkKind()", ()),
    ("align", "TAVROPOS_ALIGN_", "Alignment", "TTavroPosAlignment", "Justification", ()),
    ("font", "TAVROPOS_FONT_", "Font", "TTavroPosFont", "Fonts", ()),
    ("spacing", "TAVROPOS_SPACING_", "LineSpacing", "TTavroPosLineSpacing", "Line spacing in dots", ()),
    ("format", "TAVROPOS_FORMAT_", "TextStyle", "TTavroPosTextStyle",
     "Print modes of formatted text (ESC ! 01, 02, 08, 10, 30, 80)", ()),
    ("logo", "TAVROPOS_LOGO_", "LogoSize", "TTavroPosLogoSize", "Sizes of a stored logo", ()),
    ("barcode", "TAVROPOS_BARCODE_", "BarcodeSystem", "TTavroPosBarcode", "Linear barcode systems", ()),
    ("bar_height", "TAVROPOS_BAR_HEIGHT_", "BarHeight", "TTavroPosBarHeight", "Bar height in dots", ()),
    ("module_width", "TAVROPOS_MODULE_WIDTH_", "ModuleWidth", "TTavroPosModuleWidth",
     "Module width of a linear barcode", ()),
    ("digits", "TAVROPOS_DIGITS_", "Digits", "TTavroPosDigits", "Where a linear barcode's human-readable digits go",
     ()),
    ("qr_model", "TAVROPOS_QR_MODEL_", "QrModel", "TTavroPosQrModel",
     "QR models; Automatic (the printer picks the version) with the GS Z / ESC Z command set only", ()),
    ("qr_level", "TAVROPOS_QR_LEVEL_", "QrLevel", "TTavroPosQrLevel", "QR error correction", ()),
    ("pdf417_level", "TAVROPOS_PDF417_LEVEL_", "Pdf417Level", None, "PDF417 error correction levels", ()),
    ("datamatrix_height", "TAVROPOS_DATAMATRIX_HEIGHT_", "DataMatrixHeight", "TTavroPosDataMatrixHeight",
     "DataMatrix height codes", ()),
    ("datamatrix_width", "TAVROPOS_DATAMATRIX_WIDTH_", "DataMatrixWidth", "TTavroPosDataMatrixWidth",
     "DataMatrix width in modules", ()),
    ("dither", "TAVROPOS_DITHER_", "Dithering", "TTavroPosDithering", "How a picture's greys become dots", ()),
    ("image_format", "TAVROPOS_IMAGE_", "PixelFormat", "TTavroPosPixelFormat", "Pixel formats of a picture", ()),
    ("image_align", "TAVROPOS_IMAGE_", "ImageAlignment", "TTavroPosImageAlignment", "A picture's place on the paper",
     ()),
    ("image_scale", "TAVROPOS_IMAGE_", "Scaling", "TTavroPosScaling", "How a picture is fitted to the paper", ()),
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
    """TAVROPOS_E_CONNECTION_REFUSED → CONNECTION_REFUSED (the E_ goes); TAVROPOS_QR_MODEL_1 → MODEL_1 (a name
    cannot start with a digit, so it keeps the prefix's last word)."""
    s = name[len(prefix):]
    if s.startswith("E_"):
        return s[2:]
    if s[:1].isdigit():
        return prefix.rstrip("_").rsplit("_", 1)[-1] + "_" + s
    return s


def pascal_case(upper):
    return "".join(w.capitalize() for w in upper.split("_"))


def groups(m):
    """(type name, doc, [(member, constant)], Pascal type name) of each enum; refuses two members of one value."""
    for group, prefix, type_name, pascal_name, doc, extra in ENUMS:
        members = sorted(((member(c["name"], prefix), c) for c in m["constants"]
                          if c["group"] == group or c["name"] in extra), key=lambda mc: mc[1]["value"])
        if not members:
            raise SystemExit("generate.py: the manifest has no constant of the group %s (%s)" % (group, type_name))
        seen = {}
        for name, c in members:
            if c["value"] in seen:
                raise SystemExit("generate.py: %s.%s and %s.%s are both %d: a value read back would have two names"
                                 % (type_name, seen[c["value"]], type_name, name, c["value"]))
            seen[c["value"]] = name
        yield type_name, doc, members, pascal_name


def reasons(m):
    """The reason codes, as groups() gives them: (member name, constant)."""
    return next(g for g in groups(m) if g[0] == "Reason")[2]


def limits(m):
    return [c for c in m["constants"] if c["group"] in ("limit", "version")]


def flags(m):
    """Option bits that are on or off (TAVROPOS_IMAGE_INVERT): each a named constant."""
    return [c for c in m["constants"] if c["group"] == "flag"]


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
    for c in limits(m) + flags(m):
        out.append("%s = %d" % (c["name"], c["value"]))
    for type_name, doc, members, _pascal in groups(m):
        out += ['', '', 'class %s(enum.IntEnum):' % type_name, '    """%s."""' % doc, '']
        for name, c in members:
            out.append("    %s = %d" % (name, c["value"]))
    out += ['', '', '# Reason → "connection", "argument" or "none": which exception a failed call raises.',
            'REASON_CATEGORIES = {']
    for name, c in reasons(m):
        out.append("    Reason.%s: %r," % (name, c["category"]))
    out += ['}', '', '__all__ = [']
    names = ["VERSION", "DECLARATIONS", "REASON_CATEGORIES"] + [c["name"] for c in limits(m) + flags(m)] + \
        [g[0] for g in groups(m)]
    out += ["    %r," % n for n in names]
    out += [']', '']
    return "\n".join(out)


# The C functions tavropos makes at run time (the flat exports but TavroPos_* handle functions and the two that
# take buffers): every C name is its own function, each argument as the binding takes it.
PY_SPECIAL = {"_concat", "_separa", "TavroPos_Open", "TavroPos_Close", "TavroPos_LastError", "TavroPos_Write",
              "TavroPos_FromUtf8", "TavroPos_Confirm", "TavroPos_LinkKind"}
PY_ARG = {"int32": "int", "uint32": "int", "text": "Optional[Text]", "chars": "Optional[Text]",
          "bytes": "Optional[bytes]"}
PY_RESULT = {"int32": "int", "text": "str"}


def python_functions(d):
    # Functions on a printer handle belong to the Printer object, as the twins do.
    return [x for x in d if x["form"] != "twin" and x["name"] not in PY_SPECIAL and
            all(k != "printer" for _, k in x["args"])]


def python_stub(m):
    fns = python_functions(m["declarations"])
    out = ['# SPDX-License-Identifier: MIT', '# ' + NOTE,
           '"""The types of the C functions tavropos._functions makes at run time."""', '',
           'from typing import Optional, Union', '', 'Text = Union[str, bytes]', '', '__all__ = [']
    out += ["    %r," % d["name"] for d in fns]
    out += [']', '']
    for d in fns:
        args = ", ".join("%s: %s" % (a, PY_ARG[k]) for a, k in d["args"])
        out.append("def %s(%s) -> %s: ..." % (d["name"], args, PY_RESULT[d["result"]]))
    out.append('')
    return "\n".join(out)


# ---- Node ----------------------------------------------------------------------------------------------------

KOFFI = {"int32": "int32_t", "uint32": "uint32_t", "text": "const char *", "chars": "char *",
         "bytes": "const uint8_t *", "buffer": "uint8_t *", "int32_array": "int32_t *", "uint32_array": "uint32_t *",
         "printer": "uintptr_t"}
# A handle is declared as its address (uintptr_t, passed as a pointer is on every ABI koffi serves), so it can be
# posted to the worker thread that runs a printer's asynchronous calls.
TS_ARG = {"int32": "number", "uint32": "number", "text": "string | Uint8Array | null",
          "chars": "string | Uint8Array | null", "bytes": "Uint8Array | null", "buffer": "Uint8Array",
          "int32_array": "Int32Array", "uint32_array": "Uint32Array", "printer": "number"}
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
    out += ['});', '']
    for c in limits(m):
        out.append("const %s = %d;" % (c["name"], c["value"]))
    out.append('const LIMITS = Object.freeze({ %s });' % ", ".join(c["name"] for c in limits(m)))
    for c in flags(m):
        out.append("const %s = %d;" % (c["name"], c["value"]))
    names = [c["name"] for c in limits(m) + flags(m)]
    for type_name, doc, members, _pascal in groups(m):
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
    # Every name a shorthand property: Node's CommonJS export detection then offers each as a named ES import.
    out += ['});', '', 'const VERSION = %s;' % json.dumps(m["version"]), '',
            'module.exports = {', '  VERSION, DECLARATIONS, LIMITS, REASONS,']
    out += ["  %s," % n for n in names]
    out += ['};', '']
    return "\n".join(out)


def node_dts(m):
    out = ['// SPDX-License-Identifier: MIT', '// ' + NOTE, '// The hand-written layer (Printer, errors, enums of the arguments) is declared in printer.d.ts.',
           '', "export * from './printer';", '',
           'export const VERSION: string;']
    for c in limits(m) + flags(m):
        out.append("export const %s: %d;" % (c["name"], c["value"]))
    for type_name, doc, members, _pascal in groups(m):
        out += ['', '/** %s. */' % doc, 'export declare const %s: {' % type_name]
        for name, c in members:
            out.append("  readonly %s: %d;" % (pascal_case(name), c["value"]))
        out.append('};')
        out.append('export type %s = (typeof %s)[keyof typeof %s];' % (type_name, type_name, type_name))
    fnames = " | ".join(json.dumps(d["name"]) for d in m["declarations"])
    out += ['', '/** The C function names of the library. */', 'export type CFunctionName = %s;' % fnames,
            '/** What a binding passes: int32, uint32, text, chars, bytes, buffer, int32_array, uint32_array, printer. */',
            'export type ArgumentKind = %s;' % " | ".join(json.dumps(k) for k in KOFFI),
            '/** [result kind, [[argument, kind, koffi type], ...], form, text, flat export of a twin, result koffi type] */',
            'export type Declaration = readonly [ArgumentKind, ReadonlyArray<readonly [string, ArgumentKind, string]>,',
            "  'flat' | 'printer' | 'function' | 'twin', 'utf8' | 'bytes' | null, string | null, string];",
            '/** Every C function: its result, its arguments and their kinds. */',
            'export declare const DECLARATIONS: { readonly [name in CFunctionName]: Declaration };',
            '/** The limits above, by name. */',
            'export declare const LIMITS: {']
    out += ["  readonly %s: %d;" % (c["name"], c["value"]) for c in limits(m)]
    out += ['};', '/** Reason code → the stable `code` of the error it raises, and its category. */',
            'export declare const REASONS: {',
            "  readonly [reason: number]: { readonly code: string; readonly category: 'connection' | 'argument' | 'none' };",
            '};']
    out += ['', '/** The flat exports and the handle functions by their C names: arguments checked, texts as UTF-8 strings or bytes. */',
            'export declare const native: {']
    for d in m["declarations"]:
        args = ", ".join("%s: %s" % (a, TS_ARG[k]) for a, k in d["args"])
        out.append("  %s(%s): %s;" % (d["name"], args, TS_RESULT[d["result"]]))
    out += ['};', '']
    return "\n".join(out)


# ---- C# ------------------------------------------------------------------------------------------------------

CS_ARG = {"int32": "int", "uint32": "uint", "text": "byte[]", "chars": "[In, Out] byte[]", "bytes": "byte[]",
          "buffer": "[In, Out] byte[]", "int32_array": "[In, Out] int[]",
          "uint32_array": "[In, Out] uint[]", "printer": "IntPtr"}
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
    out += ['', '        /// <summary>Each C function\'s argument names after the handle, as the library\'s words name them.</summary>',
            '        public static readonly System.Collections.Generic.Dictionary<string, string[]> ArgumentNames =',
            '            new System.Collections.Generic.Dictionary<string, string[]>', '        {']
    for d in m["declarations"]:
        names = ", ".join(json.dumps(a) for a, k in d["args"] if k != "printer")
        out.append('            { "%s", new string[] { %s } },' % (d["name"], names))
    out += ['        };']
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
    out += ['    }', '', '    /// <summary>The option bits of TavroPos.h that are on or off.</summary>',
            '    public static class Flags', '    {']
    for c in flags(m):
        out.append('        public const int %s = %d;' % (pascal_case(c["name"][len("TAVROPOS_"):]), c["value"]))
    out.append('    }')
    for type_name, doc, members, _pascal in groups(m):
        out += ['', '    /// <summary>%s.</summary>' % doc, '    public enum %s' % type_name, '    {']
        for name, c in members:
            out.append('        %s = %d,' % (pascal_case(name), c["value"]))
        out.append('    }')
    out += ['}', '']
    return "\n".join(out)


# ---- Pascal --------------------------------------------------------------------------------------------------

PAS_ARG = {"int32": "Integer", "uint32": "Cardinal", "text": "PAnsiChar", "chars": "PAnsiChar", "bytes": "PByte",
           "buffer": "PByte", "int32_array": "PInteger", "uint32_array": "PCardinal",
           "printer": "PTavroPosPrinter"}
PAS_RESULT = {"int32": "Integer", "text": "PAnsiChar", "buffer": "PByte", "printer": "PTavroPosPrinter"}


def pascal(m):
    out = ['// SPDX-License-Identifier: MIT', '{ ' + NOTE + '', '  Included by TavroPos.pas in its interface. }', '',
           'type', '  { A printer opened with TavroPos_Open: opaque. }', '  PTavroPosPrinter = type Pointer;', '',
           'const', "  TAVROPOS_VERSION_TEXT = '%s';" % m["version"]]
    for c in m["constants"]:
        out.append("  %s = %d;" % (c["name"], c["value"]))
    out += ['', '{ The argument codes as scoped enumerations (the unit sets $SCOPEDENUMS ON). }', 'type']
    for type_name, doc, members, pascal_name in groups(m):
        if pascal_name:
            out.append('  { %s. }' % doc)
            out.append('  %s = (%s);' % (pascal_name, ", ".join(
                "%s = %d" % (pascal_case(name), c["value"]) for name, c in members)))
    out += ['', '{ Every C function, bound when the unit is initialised (TavroPosLoaded says whether the library was found; a',
            '  function an older library lacks stays nil). Call those without arguments with (), as _FechaSocket(). }',
            'var']
    for d in m["declarations"]:
        params, run = [], []
        for i, (a, k) in enumerate(d["args"]):
            run.append(a)
            if i + 1 == len(d["args"]) or d["args"][i + 1][1] != k:
                params.append("%s: %s" % (", ".join(run), PAS_ARG[k]))
                run = []
        sig = "(%s)" % "; ".join(params) if params else ""
        out.append("  %s: function%s: %s; cdecl;" % (d["name"], sig, PAS_RESULT[d["result"]]))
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
    out += ['  else', '    Result := 1;', '  end;', 'end;', '',
            '{ Each C function\'s argument names after the handle, space-separated, as the library\'s words name them. }',
            'function TavroPosArgumentNames(const Call: string): string;', 'begin', "  Result := '';"]
    for d in m["declarations"]:
        names = " ".join(a for a, k in d["args"] if k != "printer")
        if names:
            out.append("  if Call = '%s' then Result := '%s';" % (d["name"], names))
    out += ['end;', '', '{ Binds every C function of the library loaded as Lib (Symbol looks a name up: nil when it lacks it). }',
            'procedure TavroPosBindAll(Lib: TTavroPosLibraryHandle);', 'begin']
    for d in m["declarations"]:
        out.append("  @%s := TavroPosSymbol(Lib, '%s');" % (d["name"], d["name"]))
    out += ['end;', '']
    return "\n".join(out)


FILES = (
    ("bindings/python/tavropos/_declarations.py", python),
    ("bindings/python/tavropos/_functions.pyi", python_stub),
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
