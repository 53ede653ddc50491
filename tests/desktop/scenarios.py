#!/usr/bin/env python3
"""The desktop tier's scenarios: the program as built, typed into through a real X server.

Run one alone (after building the program and tessamond-zuvo-card):
    python3 tests/desktop/scenarios.py --build build road_es
or every one: ctest --test-dir build -L desktop. A scenario that fails prints what it found, keeps
its screenshot and its folder (home, data folder, the program's output) and says where.
"""

import argparse
import datetime
import os
import re
import shutil
import sys
import traceback

from desktop import Desktop, Failure, Findings, clean_folder

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENARIOS = {}


def scenario(layout, locale):
    def register(function):
        SCENARIOS[function.__name__] = (function, layout, locale)
        return function
    return register


# ---- The program's own texts, in the language it speaks under each locale ----

def _catalogue(domain, language):
    texts = {}
    path = os.path.join(SOURCE, "po", domain, f"{language}.po")
    if not os.path.exists(path):
        return texts
    key = value = None
    current = None

    def literal(line):
        return line[line.index('"') + 1:line.rindex('"')].encode().decode("unicode_escape").encode("latin-1").decode()

    with open(path, encoding="utf-8") as po:
        for line in po:
            if line.startswith("msgid "):
                if key:
                    texts[key] = value
                key, value, current = literal(line), "", "id"
            elif line.startswith("msgstr "):
                value, current = literal(line), "str"
            elif line.startswith('"') and current:
                if current == "id":
                    key += literal(line)
                else:
                    value += literal(line)
            else:
                current = None
    if key:
        texts[key] = value
    return texts


class Texts:
    """The translation of a Spanish text into the language the locale chooses (the program's own
    catalogues: "default" for its windows, "MapaReport" for the report)."""

    def __init__(self, locale, domain="default"):
        language = locale[:2]
        self.language = language if language in ("es", "en", "it", "pt") else "en"
        self._texts = _catalogue(domain, self.language) if self.language != "es" else {}

    def __call__(self, spanish):
        return self._texts.get(spanish) or spanish


# ---- Steps shared by the scenarios ----

# The new-study wizard's first page in its Tab order, by the boxes' labels ("..." is the word-list
# button after a box, "+" its "Agregar" button).
WIZARD_TAB_ORDER = [
    "Apellido", "Nombre", "Fecha de nacimiento", "Sexo", "Peso", "Altura", "DNI/otro", "Historia Clínica",
    "Cobertura Médica", "Teléfono", "Dirección", "Provincia", "Localidad", "paciente conocido", "Fecha:",
    "Convenio:", "Convenio: ...", "Responsable:", "Responsable: ...", "Solicitante:", "Solicitante: ...",
    "Indicaciones/motivo", "Indicaciones/motivo +", "Indicaciones/motivo ...", "Indicaciones memo",
    "Medicación/tratamiento", "Medicación/tratamiento +", "Medicación/tratamiento ...", "Medicación memo",
    "Observaciones", "Observaciones +", "Observaciones ...", "Observaciones memo",
]


def age_on(birth, day):
    return day.year - birth.year - ((day.month, day.day) < (birth.month, birth.day))


class Clinic:
    """The program on the display, with the steps a scenario takes through it."""

    def __init__(self, desktop, programs, locale):
        self.d = desktop
        self.programs = programs
        self.tr = Texts(locale)
        self.tr_report = Texts(locale, "MapaReport")
        self.findings = Findings()
        self.check = self.findings.check
        self.equal = self.findings.equal
        self._box = None

    def start(self, card=True):
        if card:
            return self.d.start(self.programs["card"], os.path.join(self.d.work, "card"))
        return self.d.start(self.programs["plain"])

    def mnemonic(self, spanish):
        """The Alt key of a caption such as "&Siguiente", in the interface language."""
        caption = self.tr(spanish)
        return "alt+" + caption[caption.index("&") + 1].lower()

    def study_window(self, surname, name):
        """Waits for the study window of that patient in front."""
        return self.d.expect("Tessamond ZUVO - [" + self.tr("Estudio: ") + f"{name} {surname} - ", prefix=True)

    # ---- The new-study wizard ----

    def open_wizard(self):
        self.d.key("ctrl+n")
        self.d.expect(self.tr("Datos del estudio"))
        self._box = "Apellido"

    def tab_to(self, box):
        """Tab (or Shift+Tab, back) from box to box, as the typist does, to the box of that label."""
        steps = WIZARD_TAB_ORDER.index(box) - WIZARD_TAB_ORDER.index(self._box)
        if steps:
            self.d.key(*["Tab" if steps > 0 else "shift+Tab"] * abs(steps))
        self._box = box

    def fill(self, box, text):
        self.tab_to(box)
        self.d.type(text)

    def wizard_page_two(self, sleep=None):
        """Enter in a line or date box of the first page: "Siguiente", whose page takes the focus on its
        recording list. The card's recording chosen, the sleep time typed in when given, Enter accepts
        the wizard. (Enter and Space click at once; a button's Alt key clicks a moment later, too late
        for the keys that follow it.)"""
        d = self.d
        d.key("Return", "Down", "space")
        if sleep:
            # "Modificar parámetros", then from the awake systolic limit to the sleep time.
            d.key("Tab", "Tab", "Tab", "space", *["Tab"] * 5)
            d.type(sleep)
        d.key("Return")

    def answer_view_question(self, view):
        self.d.expect_question()
        self.d.key("Return" if view else "Tab", *([] if view else ["space"]))

    def new_study(self, surname, name, birth_typed=None, view=True):
        """A new study typed on the wizard's first page (surname, name, the birth date when given) from
        the card's recording."""
        self.open_wizard()
        self.d.type(surname)
        self.fill("Nombre", name)
        if birth_typed:
            self.fill("Fecha de nacimiento", birth_typed)
        self.wizard_page_two()
        self.answer_view_question(view)
        if view:
            self.study_window(surname, name)
        else:
            self.d.expect("Tessamond ZUVO")

    # ---- The study window ----

    def conclusions(self):
        """The conclusions view in front, its editor holding the focus."""
        self.d.key(*["F7"] * 5)

    def phrase_list(self):
        """The phrase list takes the focus, by a click into it (below its rows)."""
        x, y, width, height = self.d.geometry(self.d.main)
        self.d.click(x + 60, y + height * 2 // 5)

    def add_group(self, name):
        """A group of the phrase list, on a first day with no phrases; the list's menu opens from the
        keyboard."""
        self.phrase_list()
        self.d.key("Menu", "Down", "Return")
        self.d.type(name)
        self.d.key("Return")

    def check_phrases(self, phrases):
        """The phrase list the program wrote holds each phrase under its title, and nothing pasted."""
        stored = {item.get("label"): item.get("phrase", "") for item in self.d.index("SENTENCES.ES").iter("item")}
        for title, phrase in phrases.items():
            self.check(phrase in stored.get(title, "") and "COPIADO" not in stored.get(title, ""),
                       f"the stored phrase {title!r}: {stored.get(title)!r}")

    def add_phrase(self, title, text, clipboard):
        """A stock phrase typed as the clinic builds its list: title, Tab, the phrase, Tab, Aceptar. The
        phrase list holds the focus with a group chosen."""
        d = self.d
        d.key("Menu", "Down", "Down", "Down", "Down", "Return")
        d.expect(self.tr("Frase predefinida"))
        d.clipboard(clipboard)
        d.type(title)
        d.key("Tab")
        d.type(text)
        d.key("Tab", "space")

    def save_report_pdf(self, path):
        """The report view's PDF, saved through the file dialog with the path typed."""
        d = self.d
        d.key("ctrl+g")
        d.expect_other(self.d.main)
        d.key("ctrl+a")
        d.type(path)
        d.key("Return")
        d.wait_file(path)
        return d.pdf_text(path)

    def quit(self):
        """Archivo > Salir from the keyboard; the program ends by itself."""
        self.d.key(self.mnemonic("&Archivo"), "Up", "Return")


def fields(element, names):
    return {name: (element.findtext(name) or "") for name in names}


# ---- Scenarios ----

def road(clinic, birth_typed, decimal, clipboard):
    """The main road typed whole: the wizard by Tab, a birth date with its separators, two medications
    each with Enter, a sleep time with ":", a stock phrase typed as title, Tab, phrase with the clipboard
    as given, the conclusions, and the report saved as a PDF."""
    d, tr, check, equal = clinic.d, clinic.tr, clinic.check, clinic.equal
    clinic.start()
    d.clipboard(None)
    clinic.open_wizard()
    d.type("Garcia")
    clinic.fill("Nombre", "Ana")
    clinic.fill("Fecha de nacimiento", birth_typed)
    clinic.fill("Sexo", "F")
    clinic.fill("Peso", f"72{decimal}5")
    clinic.fill("Altura", f"1{decimal}65")
    clinic.fill("Medicación/tratamiento", "Enalapril 10")
    d.key("Return")
    d.type("Amlodipina 5")
    d.key("Return")
    clinic.tab_to("Localidad")
    clinic.wizard_page_two(sleep="22:30")
    clinic.answer_view_question(view=True)
    clinic.study_window("Garcia", "Ana")

    age = age_on(datetime.date(1964, 7, 21), datetime.date.today())
    study = d.study(1)
    equal(fields(study.find("patient"), ["surname", "name", "birthDate", "gender"]),
          {"surname": "Garcia", "name": "Ana", "birthDate": "1964/07/21", "gender": "Femenino"}, "the stored patient")
    equal(fields(study.find("study"), ["patientAge", "patientWeight", "patientHeight", "treatment"]),
          {"patientAge": str(age), "patientWeight": "72.5", "patientHeight": "1.65",
           "treatment": "Enalapril 10\r\nAmlodipina 5"}, "the stored study")
    equal(study.findtext("protocol/sleepTime"), "22:30", "the stored sleep time")

    clinic.conclusions()
    d.type("Conclusiones del estudio. ")
    clinic.add_group("Patrones")
    clinic.add_phrase("Dipper", "Patron dipper con cargas normales.", clipboard)
    clinic.study_window("Garcia", "Ana")

    # Leaving the conclusions for the report asks to keep them.
    d.key("F9")
    d.expect(tr("Atención"))
    d.key("Return")
    clinic.study_window("Garcia", "Ana")
    conclusions = d.study(1).findtext("study/conclusions") or ""
    check("Conclusiones del estudio." in conclusions, f"the stored conclusions: {conclusions!r}")
    text = clinic.save_report_pdf(os.path.join(d.home, "informe.pdf"))
    for printed in ("Ana Garcia", "Enalapril 10\nAmlodipina 5", "Conclusiones del estudio."):
        check(printed in text, f"the report's PDF does not print {printed!r}:\n{text}")
    check(re.search(rf"{clinic.tr_report('Edad')}\s+{age}\b", text), f"the report's PDF does not print the age {age}:\n{text}")

    # The phrase list is written as the study window closes.
    clinic.quit()
    d.wait_exit()
    clinic.check_phrases({"Dipper": "Patron dipper con cargas normales."})


@scenario(layout="es", locale="es_ES.UTF-8")
def road_es(clinic):
    road(clinic, "21/07/1964", ",", clipboard=None)


@scenario(layout="us", locale="en_US.UTF-8")
def road_us(clinic):
    road(clinic, "07/21/1964", ".", clipboard="COPIADO")


@scenario(layout="it", locale="it_IT.UTF-8")
def road_it(clinic):
    road(clinic, "21/07/1964", ",", clipboard="COPIADO")


@scenario(layout="es", locale="es_ES.UTF-8")
def phrases_of_a_first_day(clinic):
    """A clinic's first day builds its phrase list: phrase after phrase typed as title, Tab, phrase, in
    one study window, the clipboard empty or holding text."""
    d = clinic.d
    clinic.start()
    clinic.new_study("Garcia", "Ana", view=True)
    clinic.conclusions()
    clinic.add_group("Patrones")
    phrases = {"Dipper": "Patron dipper con cargas normales.", "Normal": "Presion arterial normal.",
               "Nocturna": "Hipertension nocturna aislada."}
    for n, (title, phrase) in enumerate(phrases.items()):
        clinic.add_phrase(title, phrase, clipboard="COPIADO" if n % 2 else None)
        clinic.study_window("Garcia", "Ana")
        # Back to the group, the list's first row.
        clinic.phrase_list()
        d.key("Home")
    clinic.quit()
    d.wait_exit()
    clinic.check_phrases(phrases)


# ---- Running ----

def run(name, build, out):
    function, layout, locale = SCENARIOS[name]
    work = os.path.join(out, name)
    clean_folder(work)
    shot = os.path.join(out, name + "-failed.png")
    if os.path.exists(shot):
        os.remove(shot)
    programs = {"plain": os.path.join(build, "bin", "tessamond-zuvo"),
                "card": os.path.join(build, "tests", "tessamond-zuvo-card")}
    title = f"{name} ({layout} keyboard, {locale})"
    try:
        with Desktop(work, layout, locale) as desktop:
            clinic = Clinic(desktop, programs, locale)
            try:
                function(clinic)
                problem = None
            except Failure as failure:
                problem = str(failure)
            except Exception:
                problem = "the scenario itself broke:\n" + traceback.format_exc()
            wrong = clinic.findings.wrong
            if wrong:
                problem = "\n  ".join(wrong + ([f"then: {problem}"] if problem else []))
            if problem:
                print(f"FAILED {title}: {problem}")
                print("last steps: " + "; ".join(desktop.actions[-8:]))
                try:
                    which = desktop.screenshot(shot)
                    if which:
                        print(f"screenshot ({which}): {shot}")
                except Exception as error:  # the failure matters more than its picture
                    print(f"no screenshot: {error}")
                output = desktop.program_output()
                if output:
                    print("the program's output:\n" + output[-4000:])
                print(f"files: {work}")
                return False
    except Failure as failure:
        print(f"FAILED {title}: {failure}")
        return False
    shutil.rmtree(work, ignore_errors=True)
    print(f"passed {title}")
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"), help="the build folder")
    parser.add_argument("--out", help="where failed scenarios keep their files (default: BUILD/tests/desktop)")
    parser.add_argument("--list", action="store_true", help="print the scenarios' names")
    parser.add_argument("names", nargs="*", help="scenarios to run (default: all)")
    arguments = parser.parse_args()
    if arguments.list:
        print("\n".join(SCENARIOS))
        return 0
    out = arguments.out or os.path.join(arguments.build, "tests", "desktop")
    os.makedirs(out, exist_ok=True)
    unknown = [n for n in arguments.names if n not in SCENARIOS]
    if unknown:
        parser.error("no scenario " + ", ".join(unknown))
    results = [run(name, os.path.abspath(arguments.build), os.path.abspath(out)) for name in arguments.names or SCENARIOS]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
