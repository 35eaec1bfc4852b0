#!/usr/bin/env python3
"""Writes the help texts data/info/<code>.rtf from their sources data/info/text/<code>.txt.

A source is UTF-8, one paragraph per line:
  "_ text"  an underlined line (the "Упътване за попълване ..." headings)
  "· text"  a bullet item
  "- text"  a dash item, one step further in
  anything else a plain paragraph; empty lines are skipped.
The RTF is code page 1251, Arial 8 pt, as the other help texts.
"""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SRC = ROOT / "data" / "info" / "text"
OUT = ROOT / "data" / "info"

HEAD = (
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1026\n"
    "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\n"
    "\\viewkind4\\uc1\n"
)


def escape(text: str) -> str:
    out = []
    for ch in text:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ord(ch) < 0x80:
            out.append(ch)
        else:
            try:
                b = ch.encode("cp1251")
            except UnicodeEncodeError:
                code = ord(ch)
                out.append("\\u%d?" % (code - 0x10000 if code > 0x7FFF else code))
                continue
            out.append("\\'%02x" % b[0])
    return "".join(out)


def paragraph(line: str) -> str:
    if line.startswith("_ "):
        return "\\pard\\sa60\\f0\\fs16\\ul %s\\ulnone\\par\n" % escape(line[2:])
    if line.startswith("· "):
        return "\\pard\\fi-200\\li400\\tx400\\sa60\\f0\\fs16 %s\\tab %s\\par\n" % (
            escape("·"), escape(line[2:]))
    if line.startswith("- "):
        return "\\pard\\fi-200\\li700\\tx700\\sa60\\f0\\fs16 -\\tab %s\\par\n" % escape(line[2:])
    return "\\pard\\sa60\\f0\\fs16 %s\\par\n" % escape(line)


def main() -> int:
    for src in sorted(SRC.glob("*.txt")):
        lines = [l.strip() for l in src.read_text(encoding="utf-8").splitlines()]
        body = "".join(paragraph(l) for l in lines if l)
        (OUT / (src.stem + ".rtf")).write_bytes((HEAD + body + "}\n").encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
