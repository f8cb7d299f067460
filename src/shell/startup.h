#pragma once

#include <QString>
#include <QStringList>

// Start-up of one run: the program folder, the single-instance check, the database, the login and
// then the main window.
struct StartupOptions {
    QString home;      // the program folder chosen
    bool demo = false; // --demo: sample content in a new database
    QString device;    // --device none|sim (empty: the setting decides)
    bool help = false;
    QString error;     // a command-line problem, shown instead of starting
};

StartupOptions ParseStartupOptions(const QStringList& arguments, const QString& executableDir);

// Opens the database file of the program folder, creating it with its first content (and the
// sample content when `demo`) when it is missing. An existing file is never replaced: when it
// cannot be used the run goes on with the database closed and every statement fails.
bool OpenProgramDatabase(bool demo);

// The whole start-up; returns the process exit code.
int RunLhdesk(int argc, char** argv);
