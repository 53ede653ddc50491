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
# What the tier runs besides the program: the X server, the window manager, the keyboard, the clipboard,
# the screenshots and the PDF's text.
TOOLS = ["Xvfb", "openbox", "setxkbmap", "xdotool", "xclip", "xprop", "xwininfo", "xwd", "pdftotext"]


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


# The report's progress window, whose texts stay Spanish.
PROGRESS_TITLE = " Preparando Informe"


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

    def start(self, card=True, days=1):
        """The program, with a recorder's card holding a recording of that many days, or the program as
        installed, without a card."""
        if card:
            return self.d.start(self.programs["card"], os.path.join(self.d.work, "card"), str(days))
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

    def save_report_pdf(self, name, question=None):
        """The report saved as a PDF by Ctrl+G from the study window, which shows the report and then the
        file dialog; the file's name typed into it, in the home folder where the dialog opens. question:
        the title of a question that leaving the view in front asks first, answered Enter. Answers the
        PDF's text."""
        d = self.d
        d.key("ctrl+g")
        if question:
            d.expect(question)
            d.key("Return")
        d.expect_other(d.main, not_titled=(PROGRESS_TITLE.strip(),))
        d.key("ctrl+a")
        d.type(name)
        d.key("Return")
        path = os.path.join(d.home, name)
        d.wait_pdf(path)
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
    text = clinic.save_report_pdf("informe.pdf", question=tr("Atención"))
    conclusions = d.study(1).findtext("study/conclusions") or ""
    check("Conclusiones del estudio." in conclusions, f"the stored conclusions: {conclusions!r}")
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


@scenario(layout="us", locale="en_GB.UTF-8")
def returning_patient(clinic):
    """A returning patient picked with the lookup (Ctrl+F) in the wizard: the new study is stored with
    the age of the birth date looked up, and the report prints it."""
    d, tr = clinic.d, clinic.tr
    clinic.start()
    clinic.new_study("Lopez", "Marta", "03/05/1950", view=False)
    clinic.open_wizard()
    d.key("ctrl+f")
    d.expect(tr("Abrir estudio"))
    # The search box holds the focus; a search that leaves one study chooses it.
    d.type("Lopez")
    d.key("Return")
    d.expect(tr("Datos del estudio"))
    clinic.wizard_page_two()
    clinic.answer_view_question(view=True)
    clinic.study_window("Lopez", "Marta")
    age = age_on(datetime.date(1950, 5, 3), datetime.date.today())
    study = d.study(2)
    clinic.equal(fields(study.find("patient"), ["surname", "name", "birthDate"]),
                 {"surname": "Lopez", "name": "Marta", "birthDate": "1950/05/03"}, "the looked-up patient")
    clinic.equal(study.findtext("study/patientAge"), str(age), "the stored age of the looked-up patient")
    text = clinic.save_report_pdf("informe.pdf")
    clinic.check(re.search(rf"{clinic.tr_report('Edad')}\s+{age}\b", text),
                 f"the report's PDF does not print the age {age}:\n{text}")


@scenario(layout="es", locale="es_ES.UTF-8")
def paste_with_an_empty_clipboard(clinic):
    """Ctrl+V with nothing on the clipboard, as after logging in, in each kind of text box: a line box, a
    date box, an editable list, a multi-line box, the rich-text conclusions, the phrase dialog's title
    and phrase, the open-study search. The program goes on and loses nothing typed around the pastes."""
    d, tr = clinic.d, clinic.tr
    clinic.start()
    d.clipboard(None)
    clinic.open_wizard()
    d.type("Garcia")
    d.key("ctrl+v")
    clinic.tab_to("Nombre")
    d.key("ctrl+v")
    d.type("Ana")
    clinic.tab_to("Fecha de nacimiento")
    d.key("ctrl+v")
    d.type("21071964")
    clinic.tab_to("Sexo")
    d.key("ctrl+v")
    clinic.fill("Medicación/tratamiento", "Enalapril 10")
    d.key("ctrl+v", "Return")
    clinic.tab_to("Medicación memo")
    d.key("ctrl+v")
    d.type("Amlodipina 5")
    clinic.tab_to("Localidad")
    clinic.wizard_page_two()
    clinic.answer_view_question(view=True)
    clinic.study_window("Garcia", "Ana")
    clinic.conclusions()
    d.type("Conclusiones ")
    d.key("ctrl+v")
    d.type("del estudio.")
    clinic.add_group("Patrones")
    d.key("Menu", "Down", "Down", "Down", "Down", "Return")
    d.expect(tr("Frase predefinida"))
    d.key("ctrl+v")
    d.type("Dipper")
    d.key("Tab", "ctrl+v")
    d.type("Patron dipper.")
    d.key("Tab", "space")
    clinic.study_window("Garcia", "Ana")
    # The conclusions kept as the view before them is shown.
    d.key("F8")
    d.expect(tr("Atención"))
    d.key("Return")
    clinic.study_window("Garcia", "Ana")
    d.key("ctrl+a")
    d.expect(tr("Abrir estudio"))
    d.key("ctrl+v", "Escape")
    clinic.study_window("Garcia", "Ana")
    clinic.quit()
    d.wait_exit()

    study = d.study(1)
    clinic.equal(fields(study.find("patient"), ["surname", "name", "birthDate"]),
                 {"surname": "Garcia", "name": "Ana", "birthDate": "1964/07/21"}, "the stored patient")
    treatment = study.findtext("study/treatment") or ""
    clinic.check("Enalapril 10" in treatment and "Amlodipina 5" in treatment, f"the stored medication: {treatment!r}")
    conclusions = study.findtext("study/conclusions") or ""
    clinic.check("Conclusiones del estudio." in conclusions, f"the stored conclusions: {conclusions!r}")
    clinic.check_phrases({"Dipper": "Patron dipper."})


@scenario(layout="es", locale="es_ES.UTF-8")
def institution_tab_walk(clinic):
    """The institution dialog walked by Tab as a heading is added: Tab leaves "Datos adicionales", so
    the keys typed after it reach the boxes after it, and nothing lands in the heading's address."""
    d, tr = clinic.d, clinic.tr
    clinic.start(card=False)
    # Configurar > Datos institucionales.
    d.key(clinic.mnemonic("&Configurar"), "Down", "Return")
    dialog = d.expect(tr("Datos institucionales"))
    # From the empty list to "Agregar", which opens the heading's boxes on its name.
    d.key("Tab", "space")
    d.type("Clinica Norte")
    d.key("Tab")
    d.type("Cardiologia")
    d.key("Tab")
    d.type("Calle Mayor 1")
    d.key("Return")
    d.type("Tel 555 1234")
    # On to "Imprimir rúbrica" past the two picture boxes and their buttons, ticked; Enter is "Aceptar".
    d.key("Tab", "Tab", "Tab", "Tab", "Tab", "space", "Return")
    # "Cerrar" answers Escape; "Aceptar" wrote the headings before it.
    d.key("Escape")
    d.expect("Tessamond ZUVO")
    headings = d.index("HEADINGS") if os.path.exists(d.data_file("HEADINGS")) else []
    rows = [{field.tag: field.text or "" for field in heading} for heading in headings]
    clinic.equal(len(rows), 1, "headings stored")
    if rows:
        clinic.equal({k: rows[0].get(k) for k in ("name", "department", "data0", "data1", "printSign")},
                     {"name": "Clinica Norte", "department": "Cardiologia", "data0": "Calle Mayor 1",
                      "data1": "Tel 555 1234", "printSign": "1"}, "the stored heading")


@scenario(layout="es", locale="es_ES.UTF-8")
def dates_on_every_layout(clinic):
    """A birth date typed with its "/" on each common keyboard, where "/" needs Shift (es, it, pt, de),
    Shift on a key of its own and Shift on every digit (fr), or nothing (us, gb), and on the keypad; a
    sleep time typed with ":", and an hour that does not exist refused whole rather than taken as
    another."""
    d = clinic.d
    clinic.start()
    layouts = ["es", "it", "pt", "de", "fr", "us", "gb"]
    for n, layout in enumerate(layouts, start=1):
        d.set_layout(layout)
        clinic.new_study(f"Paciente {layout}", "Ana", "21/07/1964", view=False)
        clinic.equal(d.study(n).findtext("patient/birthDate"), "1964/07/21", f"the birth date typed on a {layout} keyboard")
    # The keypad's digits and "/" (Num Lock on).
    clinic.open_wizard()
    d.type("Paciente teclado")
    clinic.tab_to("Fecha de nacimiento")
    d.key("Num_Lock", "KP_2", "KP_1", "KP_Divide", "KP_0", "KP_7", "KP_Divide", "KP_1", "KP_9", "KP_6", "KP_4", "Num_Lock")
    clinic.wizard_page_two()
    clinic.answer_view_question(view=False)
    d.expect("Tessamond ZUVO")
    n = len(layouts) + 1
    clinic.equal(d.study(n).findtext("patient/birthDate"), "1964/07/21", "the birth date typed on the keypad")

    # A sleep time with ":" on a Spanish keyboard; first an hour that does not exist, refused whole: the
    # wizard stays open and the time is typed again.
    d.set_layout("es")
    clinic.open_wizard()
    d.type("Paciente sueno")
    d.key("Return", "Down", "space", "Tab", "Tab", "Tab", "space", *["Tab"] * 5)
    d.type("24:00")
    d.key("Return")
    d.type("23:15")
    d.key("Return")
    n += 1
    clinic.equal(d.study(n).findtext("protocol/sleepTime"), "23:15",
                 'the sleep time after "24:00" was typed and refused, then "23:15"')


# ---- The smaller keyboard slips ----

# The report view's toolbar buttons that have no key, by their middle's distance from the window's
# left edge, on a 1280 x 1024 screen.
REPORT_TOOLBAR = {"Modificar datos": 371, "Opciones avanzadas": 403}


def report_toolbar(clinic, button):
    """A button of the report view's toolbar, clicked."""
    x, y, width, height = clinic.d.geometry(clinic.d.main)
    clinic.d.click(x + REPORT_TOOLBAR[button], y + 84)


@scenario(layout="es", locale="es_ES.UTF-8")
def report_data_typed_at_once(clinic):
    """"Modificación de datos del informe" opens on the value to edit: text typed at once is kept."""
    d, tr = clinic.d, clinic.tr
    clinic.start()
    clinic.new_study("Garcia", "Ana")
    d.key("F9")
    report_toolbar(clinic, "Modificar datos")
    d.expect(tr("Modificación de datos del informe"))
    d.type("Enero 2024")
    d.key("Return", "Return")
    clinic.study_window("Garcia", "Ana")
    report = d.data_file("00000001.report")
    d.wait(f"{report} to hold what was typed", lambda: "Enero 2024" in open(report, encoding="latin-1").read())


@scenario(layout="es", locale="es_ES.UTF-8")
def advanced_options_ask_before_escape(clinic):
    """"Opciones avanzadas" with a box ticked asks before Escape throws it away."""
    d, tr = clinic.d, clinic.tr
    clinic.start()
    clinic.new_study("Garcia", "Ana")
    d.key("F9")
    report_toolbar(clinic, "Opciones avanzadas")
    d.expect(tr("Opciones avanzadas"))
    d.key("space", "Escape")
    d.expect_question()
    # "Sí": the change goes.
    d.key("shift+Tab", "space")
    clinic.study_window("Garcia", "Ana")


@scenario(layout="es", locale="es_ES.UTF-8")
def save_while_the_report_is_prepared(clinic):
    """The report's progress window leaves the keyboard to the study window: Ctrl+G typed while the
    report of a long recording is being prepared, as soon as its progress window shows, saves it."""
    d = clinic.d
    clinic.start(days=60)
    clinic.new_study("Garcia", "Ana")
    d.key("F9")
    d.wait_window(PROGRESS_TITLE)
    d.key("ctrl+g")
    d.expect_other(d.main, not_titled=(PROGRESS_TITLE.strip(),))
    d.key("ctrl+a")
    d.type("informe.pdf")
    d.key("Return")
    path = os.path.join(d.home, "informe.pdf")
    d.wait_pdf(path)
    text = d.pdf_text(path)
    clinic.check("Ana Garcia" in text, f"the report's PDF does not print the patient:\n{text[:2000]}")


@scenario(layout="es", locale="es_ES.UTF-8")
def open_study_by_tab_and_down(clinic):
    """In the open-study list, Tab from the search box then Down chooses the first row: Enter opens it."""
    d, tr = clinic.d, clinic.tr
    clinic.start()
    clinic.new_study("Garcia", "Ana", view=False)
    d.key("ctrl+a")
    d.expect(tr("Abrir estudio"))
    d.key("Tab", "Down", "Return")
    clinic.study_window("Garcia", "Ana")


@scenario(layout="es", locale="es_ES.UTF-8")
def enter_in_empty_remarks_goes_on(clinic):
    """Enter in the empty "Observaciones" box is the wizard's default button: "Siguiente"."""
    d = clinic.d
    clinic.start()
    clinic.open_wizard()
    d.type("Garcia")
    clinic.tab_to("Observaciones")
    # "Siguiente" by Enter here, then the recording and Enter, "Aceptar".
    d.key("Return", "Down", "space", "Return")
    clinic.answer_view_question(view=False)
    d.expect("Tessamond ZUVO")
    clinic.equal(d.study(1).findtext("patient/surname"), "Garcia", "the study made after Enter in the empty remarks")


@scenario(layout="es", locale="es_ES.UTF-8")
def reading_editor_opens_on_the_pressure(clinic):
    """The reading editor opens on the first pressure, the value people correct: typed at once, it
    replaces it."""
    d, tr = clinic.d, clinic.tr
    clinic.start()
    clinic.new_study("Garcia", "Ana")
    # A reading of the measurement table, clicked; Enter opens its editor.
    x, y, width, height = d.geometry(d.main)
    d.click(x + 150, y + height * 725 // 1000)
    d.key("Return")
    d.expect(tr("Datos del registro"))
    d.type("150")
    d.key("Return")
    clinic.study_window("Garcia", "Ana")
    # Saved as the program closes, asked first.
    clinic.quit()
    d.expect_question(tr("ATENCIÓN"))
    d.key("Return")
    d.wait_exit()
    events = list(d.study(1).iter("event"))
    clinic.check(any(e.findtext("ps") == "150" for e in events), "no reading holds the systolic pressure typed, 150")
    clinic.check(not any(e.findtext("note") == "150" for e in events), "the pressure typed went into a reading's comment")


@scenario(layout="es", locale="es_ES.UTF-8")
def focus_back_after_discarding(clinic):
    """After a dialog closes through its "discard?" question, the main window has the keyboard again:
    its shortcuts work without a click. Each time: the wizard from the home page, then the study data (F2)
    of an open study. (Where the focus is lost, it is lost some of the times: each is tried again.)"""
    d, tr = clinic.d, clinic.tr
    clinic.start()
    for shortcut in ["ctrl+n"] * 6 + ["study", "F2", "F2"]:
        if shortcut == "study":
            clinic.new_study("Garcia", "Ana")
            continue
        d.key(shortcut)
        d.expect(tr("Datos del estudio"))
        d.type("Perez")
        d.key("Escape")
        d.expect_question()
        # "Sí": what was typed goes, and so does the dialog.
        d.key("shift+Tab", "space")
        d.expect_main()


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
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print("skipped: the desktop tier needs " + ", ".join(missing) + " (./build.sh test installs them)")
        return 77
    out = arguments.out or os.path.join(arguments.build, "tests", "desktop")
    os.makedirs(out, exist_ok=True)
    unknown = [n for n in arguments.names if n not in SCENARIOS]
    if unknown:
        parser.error("no scenario " + ", ".join(unknown))
    results = [run(name, os.path.abspath(arguments.build), os.path.abspath(out)) for name in arguments.names or SCENARIOS]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
