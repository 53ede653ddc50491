#!/usr/bin/env python3
"""Outside checks of our RTF, run by CTest; exit 77 (skipped) when the outside tool is not installed.

  rtf_outside_check.py unrtf TOOL WORKDIR        unrtf reads our RTF to the same words as our document
  rtf_outside_check.py libreoffice TOOL WORKDIR  an RTF written by LibreOffice reads back with its text
                                                 and its bold and italic runs
TOOL is rtf_check_tool.
"""
import html
import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77


def words(text):
    return text.replace("\u00a0", " ").split()


def check_unrtf(tool, work):
    unrtf = shutil.which("unrtf")
    if not unrtf:
        print("unrtf is not installed")
        return SKIPPED
    rtf, txt = os.path.join(work, "sample.rtf"), os.path.join(work, "sample.txt")
    subprocess.run([tool, "sample", rtf, txt], check=True)
    out = subprocess.run([unrtf, "--html", rtf], check=True, capture_output=True).stdout.decode("utf-8")
    body = out[out.find("<body>"):]
    text = html.unescape(re.sub(r"<[^>]*>", " ", body))
    # unrtf shows the list markers our document keeps as list formatting.
    theirs = [w for w in words(text) if w != "\u2022"]
    with open(txt, encoding="utf-8") as f:
        ours = words(f.read())
    if theirs != ours:
        print("unrtf read:", theirs)
        print("ours:     ", ours)
        return 1
    return 0


def check_libreoffice(tool, work):
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office:
        print("LibreOffice is not installed")
        return SKIPPED
    source = os.path.join(work, "carta.html")
    with open(source, "w", encoding="utf-8") as f:
        f.write("<html><head><meta charset='utf-8'></head><body>"
                "<p>Hola <b>negrita</b> y <i>cursiva</i> con acentos: presión, año, €</p>"
                "<p>Segundo párrafo</p></body></html>")
    subprocess.run([office, "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                    "--infilter=HTML (StarWriter)", "--convert-to", "rtf:Rich Text Format", "--outdir", work,
                    source], check=True, capture_output=True, timeout=150)
    result = subprocess.run([tool, "dump", os.path.join(work, "carta.rtf")], capture_output=True)
    dump = result.stdout.decode("utf-8")
    print(dump)
    failures = []
    if result.returncode != 0:
        failures.append("the reader stopped at a fault: " + result.stderr.decode("utf-8", "replace"))
    text = " ".join(re.findall(r'"((?:[^"])*)"', dump))
    for expected in ["Hola negrita y cursiva con acentos: presión, año, €", "Segundo párrafo"]:
        if " ".join(expected.split()) not in " ".join(words(text)):
            failures.append("missing text: " + expected)
    if not re.search(r'"negrita"/b', dump):
        failures.append("'negrita' is not a bold run")
    if not re.search(r'"cursiva"/i', dump):
        failures.append("'cursiva' is not an italic run")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 64
    mode, tool, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    return {"unrtf": check_unrtf, "libreoffice": check_libreoffice}[mode](tool, work)


if __name__ == "__main__":
    sys.exit(main())
