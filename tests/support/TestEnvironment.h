#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::test {

// Every test runs with a fresh temporary HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME,
// made by the shared test main before the test starts and removed after it ends.
QString tempRoot();        // the per-test temporary folder (holds the XDG folders)
QString dataHome();        // XDG_DATA_HOME of the running test
QString configHome();      // XDG_CONFIG_HOME of the running test

// A fresh empty folder inside the per-test root.
QString makeTempFolder(const QString& name);

// Reads or writes a whole file as bytes.
QByteArray readFileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);

// The folder of the compiled message catalogues (<bin>/locale).
QString localeDir();

// Runs fn in a forked child process and returns its exit status (0 = passed). For scenarios that
// need a fresh process-wide singleton or process limits such as RLIMIT_FSIZE.
int runInChild(const std::function<int()>& fn);

// Inside a child of runInChild: makes the folder read-only for this process alone, as a read-only
// mount does (root passes over permissions, not over a read-only mount). False where the system
// does not allow it; the caller then skips.
bool mountReadOnlyInChild(const QString& folder);

// Re-runs the current test in a fresh copy of the binary with the given variables set (a null value
// removes one) and expects it to pass. The copy finds itself by a marker among the variables.
void expectPassInChild(const std::vector<std::pair<const char*, QString>>& variables, const QString& label);

// The user's decimal separator comes from the system locale, which Qt reads once per process. A test
// that needs a "," decimal locale starts with `if (!inCommaLocaleChild()) return;`: in the test run
// it re-runs the current test in a fresh copy of the binary under LC_ALL=es_ES.UTF-8, expects that
// copy to pass and answers false; inside the copy it answers true and the test goes on.
bool inCommaLocaleChild();

// The same for any locale the system reads from LC_ALL ("en_US.UTF-8", "de_DE.UTF-8", "da_DK.UTF-8"):
// `if (!inLocaleChild("en_US.UTF-8")) return;` runs the rest of the test in a copy under that locale.
bool inLocaleChild(const char* locale);

// The same under each of a clinic's locales in turn, es_ES, en_US and de_DE (day-first with "/",
// month-first, day-first with "." and a decimal comma): the rest of the test runs once in a copy under each.
bool inClinicLocalesChild();

// The same under each of the given locales in turn; inside a copy, childLocale() names the one it runs
// under ("it_IT.UTF-8"), and is empty outside one.
bool inLocalesChild(std::initializer_list<const char*> locales);
QString childLocale();

// Clock readings must come back the same in every time zone, and the zone, like the locale, is read
// once per process. A test that must hold everywhere starts with `if (!inEachTimeZoneChild()) return;`:
// in the test run it re-runs the current test in a fresh copy of the binary under each of UTC,
// Europe/Madrid (odd local mean time before 1901, summer time), Asia/Tokyo, America/Argentina/Buenos_Aires
// (once skipped midnight), Pacific/Chatham (quarter-hour offset) and Pacific/Apia (skipped 30/12/2011
// whole), skipping a zone whose data file is missing (the test is skipped when all are); it expects
// every copy to pass and answers false.
// Inside a copy it answers true and the test goes on.
bool inEachTimeZoneChild();

} // namespace zuvo::test
