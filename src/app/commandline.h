#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

// The command line of lhdesk, every option declared in one place and parsed once, before any Qt
// GUI object exists (so --help and --version work without a display).
struct CommandLine {
    enum class Outcome { Run, Help, Version, Error, CopyDatabase, Restore };
    Outcome outcome = Outcome::Run;
    QString home; // --home DIR (empty: not given)
    bool demo = false;
    QString device; // --device none, sim, modem:PORT, ncid:…, sip:… or sip-listen:… (empty: the settings file decides)
    QString database; // --database URL (empty: [database] url= in lhdesk.ini, else LhData.db)
    QString copyFrom; // --copy-database FROM_URL TO_URL
    QString copyTo;
    bool replace = false;    // --replace: the copy may replace what the target holds
    QString recordings;      // --recordings FOLDER: an old desk's Record folder, with an mdb: source
    QString registry;        // --registry FILE.reg: an old desk's settings, with an mdb: source
    QString restoreFrom;     // --restore FILE: a backup to put in the place of the database file
    QString text;            // the help or version text, or the one-line error
    QString databaseProblem; // why --database was refused (the error is about that address)
};

// `arguments` as the process got them, program name first. Qt's own GUI options (-platform NAME,
// -style NAME, …) are let through for QApplication.
CommandLine ParseCommandLine(const QStringList& arguments);

// The arguments without the program name and Qt's own GUI options.
QStringList ProgramArguments(const QStringList& arguments);

// Every option of lhdesk, in the order --help lists them: the parser and the manual page lhdesk(1)
// are both made from this one table, so they cannot tell different stories.
QList<QCommandLineOption> ProgramOptions();

// The manual page lhdesk(1) in roff, its OPTIONS section from ProgramOptions().
QString ManPage();
