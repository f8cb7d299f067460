/*
 * Turns the process arguments into one CommandLine without any GUI object. ProgramArguments first
 * strips Qt's own GUI options; a QCommandLineParser fed from ProgramOptions parses the rest.
 * ParseCommandLine then checks the result into a single outcome (run, help, version, error,
 * database copy or restore) together with its values. Errors come back as one-line text in the
 * result and are not printed here. ManPage builds the roff manual from the same option table, so
 * --help and the page list the same options in the same order.
 */
#include "app/commandline.h"

#include "core/db/databaseurl.h"

#include "core/callerid/device.h"

#include <QCommandLineParser>
#include <QSet>
#include <QTextStream>

namespace {

// Qt's GUI options that QApplication takes itself, with whether each takes a value.
const QSet<QString> kQtOptionsWithValue = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("session"),
    QStringLiteral("display"),         QStringLiteral("geometry"),
    QStringLiteral("title"),           QStringLiteral("name"),
    QStringLiteral("qmljsdebugger"),
};
// Qt's flags that take no value, so no following argument is ever skipped for them.
const QSet<QString> kQtFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                QStringLiteral("dograb"), QStringLiteral("sync")};

// "-style" and "--style" are Qt's; "--style=x" too.
QString qtOptionName(const QString& a) {
    // Returns the bare name when the argument is one of Qt's options and an empty string
    // otherwise. '-style', '--style' and '--style=fusion' all give 'style'; '-', '--' and
    // arguments without a dash give empty.
    if (!a.startsWith(QLatin1Char('-')) || a == QLatin1String("-") || a == QLatin1String("--")) return QString();
    QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
    name = name.section(QLatin1Char('='), 0, 0);
    return (kQtOptionsWithValue.contains(name) || kQtFlags.contains(name)) ? name : QString();
}

// Built at compile time by joining the string literals with the LHDESK_VERSION macro.
const char* kVersionText = "lhdesk " LHDESK_VERSION "\n";

} // namespace

QStringList ProgramArguments(const QStringList& arguments) {
    QStringList out;
    // Starts at 1, so the program name is never copied into the result.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const QString qt = qtOptionName(a);
        if (qt.isEmpty()) {
            out << a;
            continue;
        }
        // Example: [lhdesk, -style, fusion, --demo] gives [--demo] because 'fusion' is skipped as
        // the value. [lhdesk, --style=fusion, --demo] also gives [--demo], since the value sits
        // inside the argument and nothing more is skipped.
        if (kQtOptionsWithValue.contains(qt) && !a.contains(QLatin1Char('='))) ++i; // its value
    }
    return out;
}

// This list's order is the order in which both --help and ManPage show the options. An option
// added here is accepted by the parser but has an effect only where ParseCommandLine reads it.
QList<QCommandLineOption> ProgramOptions() {
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    const QCommandLineOption home(
        QStringLiteral("home"),
        QStringLiteral("The one folder for the database, recordings, backups and settings. Default: $LHDESK_HOME, "
                       "else the executable's folder when a file 'portable' or LhData.db is there, else "
                       "$XDG_DATA_HOME/lhdesk with the settings in $XDG_CONFIG_HOME/lhdesk."),
        QStringLiteral("DIR"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Fill a newly created database with sample rooms, clients and bookings."));
    const QCommandLineOption device(
        QStringLiteral("device"),
        QStringLiteral("The caller-ID source for this run: none (no box), sim (the simulated box lhdesk-phone drives), "
                       "modem:PORT (a caller-ID modem, e.g. modem:/dev/ttyACM0), ncid:HOST[:PORT] (a network "
                       "caller-ID server, port 3333 by default), sip:EXTENSION@PBX[:PORT][;transport=tcp] (an "
                       "extension of a switchboard's ring group; the password is [device] secret= in lhdesk.ini, "
                       "never given here) or sip-listen:[ADDRESS:]PORT (INVITEs sent straight to the desk, taken "
                       "only from [device] peers=). Default: [device] backend= in lhdesk.ini."),
        QStringLiteral("KIND"));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("The database for this run: sqlite:PATH (a file; relative to the program folder) or "
                       "postgresql://USER@HOST[:PORT]/DBNAME (a server several desks share; the password comes from "
                       "~/.pgpass, PGPASSFILE or PGSERVICE, never from here). Default: [database] url= in "
                       "lhdesk.ini, else LhData.db in the program folder."),
        QStringLiteral("URL"));
    const QCommandLineOption copyDatabase(
        QStringLiteral("copy-database"),
        QStringLiteral("Copy every table from FROM_URL to TO_URL (given after the option) in one transaction on the "
                       "target, then end. A target that already holds data is refused unless --replace is given. "
                       "FROM_URL may be mdb:PATH, an old desk's Access file LhData.mdb (Jet 4 or Jet 3)."));
    const QCommandLineOption replace(QStringLiteral("replace"),
                                     QStringLiteral("With --copy-database: replace what the target holds."));
    const QCommandLineOption recordings(
        QStringLiteral("recordings"),
        QStringLiteral("With --copy-database mdb:…: copy the old desk's recordings from FOLDER (its Record folder) "
                       "into Record/ of the program folder, never over a file that is there."),
        QStringLiteral("FOLDER"));
    const QCommandLineOption registry(
        QStringLiteral("registry"),
        QStringLiteral("With --copy-database mdb:…: carry the old desk's recording and skin settings from FILE, a "
                       "registry export (.reg), into lhdesk.ini."),
        QStringLiteral("FILE"));
    const QCommandLineOption restore(
        QStringLiteral("restore"),
        QStringLiteral("Put the backup FILE (e.g. DataBak/LhData-2026-12-13.db) in the place of the database file, "
                       "keeping the file it replaces beside it as LhData.db.before-restore-<time>, then end. "
                       "lhdesk must not be running in the same folder."),
        QStringLiteral("FILE"));
    return {help, version, home, demo, device, database, copyDatabase, replace, recordings, registry, restore};
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("lhdesk: the front desk's room bookings and caller ID (酒店前台预订)"));
    // Single-dash words are read as long options, so -home DIR means --home DIR, the same spelling
    // Qt's own -style uses.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(ProgramOptions());
    const auto named = [](const char* name) { return QString::fromLatin1(name); };
    const QString help = named("help"), version = named("version"), home = named("home"), demo = named("demo"),
                  device = named("device"), database = named("database"), copyDatabase = named("copy-database"),
                  replace = named("replace"), recordings = named("recordings"), registry = named("registry"),
                  restore = named("restore");

    CommandLine line;
    // Every refusal goes through fail, which sets the Error outcome, keeps the message on one line
    // and returns the line so that callers can return it at once.
    auto fail = [&line](QString text) {
        line.outcome = CommandLine::Outcome::Error;
        // The message quotes what was typed; a line break in an argument is shown, not printed.
        text.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
        // The other line-breaking characters (vertical tab, form feed, NEL, and the Unicode line
        // and paragraph separators) become spaces.
        for (QChar& c : text)
            if (c == QLatin1Char('\v') || c == QLatin1Char('\f') || c == QChar(0x85) || c == QChar::LineSeparator ||
                c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        line.text = QStringLiteral("lhdesk: %1 (see lhdesk --help)\n").arg(text);
        return line;
    };
    // The parser expects a program name first. ProgramArguments drops it along with the Qt
    // options, so it is put back here, with 'lhdesk' used when arguments is empty.
    const QStringList own = QStringList{arguments.value(0, QStringLiteral("lhdesk"))} + ProgramArguments(arguments);
    if (!parser.parse(own)) return fail(parser.errorText());
    const QStringList positional = parser.positionalArguments();
    // --copy-database is checked first and takes precedence: help, version, restore, demo, device
    // and database are ignored with it, and only --home and the copy's own options are read.
    if (parser.isSet(copyDatabase)) {
        if (positional.size() != 2) return fail(QStringLiteral("--copy-database needs FROM_URL and TO_URL"));
        // The addresses are not quoted back: one holding a password must not be printed.
        const QStringList names = {QStringLiteral("FROM_URL"), QStringLiteral("TO_URL")};
        const bool fromOldDesk = positional.at(0).startsWith(QStringLiteral("mdb:"));
        // A FROM_URL of exactly 'mdb:' (four characters) names no file.
        if (fromOldDesk && positional.at(0).size() == 4) return fail(QStringLiteral("FROM_URL: mdb: needs a file"));
        if (!fromOldDesk && (parser.isSet(recordings) || parser.isSet(registry)))
            return fail(QStringLiteral("--recordings and --registry belong to a copy from mdb:PATH"));
        // An mdb: source is no database URL, so for it only TO_URL (i = 1) is validated; otherwise
        // both are. A refusal names FROM_URL or TO_URL together with the parser's reason.
        for (int i = fromOldDesk ? 1 : 0; i < 2; ++i) {
            QString why;
            if (!DatabaseUrl::parse(positional.at(i), &why))
                return fail(QStringLiteral("%1: %2").arg(names.at(i), why));
        }
        line.outcome = CommandLine::Outcome::CopyDatabase;
        line.copyFrom = positional.at(0);
        line.copyTo = positional.at(1);
        line.replace = parser.isSet(replace);
        line.recordings = parser.value(recordings);
        line.registry = parser.value(registry);
        line.home = parser.value(home);
        return line;
    }
    // Outside a copy, the copy's companion options are refused rather than ignored.
    if (parser.isSet(replace)) return fail(QStringLiteral("--replace belongs to --copy-database"));
    if (parser.isSet(recordings) || parser.isSet(registry))
        return fail(QStringLiteral("--recordings and --registry belong to --copy-database mdb:PATH"));
    // --restore accepts no positional arguments. It keeps --home and --database, the latter
    // trimmed but not validated here.
    if (parser.isSet(restore)) {
        if (!positional.isEmpty()) return fail(QStringLiteral("unexpected argument '%1'").arg(positional.constFirst()));
        line.restoreFrom = parser.value(restore);
        // An empty value such as '--restore=' is refused.
        if (line.restoreFrom.isEmpty()) return fail(QStringLiteral("--restore needs a backup file"));
        line.outcome = CommandLine::Outcome::Restore;
        line.home = parser.value(home);
        if (parser.isSet(database)) line.database = parser.value(database).trimmed();
        return line;
    }
    // Positional arguments are checked before help and version, so 'lhdesk --help x' is an error
    // rather than the help text.
    if (!positional.isEmpty()) return fail(QStringLiteral("unexpected argument '%1'").arg(positional.constFirst()));
    // When both --help and --version are given, help wins.
    if (parser.isSet(help)) {
        line.outcome = CommandLine::Outcome::Help;
        // Without an application object the parser cannot know the program's name.
        line.text = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("lhdesk"));
        return line;
    }
    if (parser.isSet(version)) {
        line.outcome = CommandLine::Outcome::Version;
        line.text = QString::fromLatin1(kVersionText);
        return line;
    }
    line.home = parser.value(home);
    // '--home=' gives an empty folder and is refused. An absent --home leaves home empty, which
    // means the default.
    if (parser.isSet(home) && line.home.isEmpty()) return fail(QStringLiteral("--home needs a folder"));
    line.demo = parser.isSet(demo);
    if (parser.isSet(database)) {
        line.database = parser.value(database).trimmed();
        QString why;
        if (!DatabaseUrl::parse(line.database, &why)) {
            // The bare reason is kept apart from the formatted error text.
            line.databaseProblem = why;
            return fail(QStringLiteral("--database: %1").arg(why));
        }
    }
    if (parser.isSet(device)) {
        const QString text = parser.value(device).trimmed();
        const DeviceOption option = ParseDeviceOption(text);
        // Either no kind or any error refuses the option, with ParseDeviceOption's error as the
        // message.
        if (option.kind.isEmpty() || !option.error.isEmpty()) return fail(option.error);
        // The kind in lower case; a port or host keeps its spelling (/dev/ttyUSB0).
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        // Example: for 'modem:/dev/ttyUSB0' the colon is at 5, and the device becomes the kind
        // followed by ':/dev/ttyUSB0'. 'sim' has no colon and stays the kind alone.
        line.device = colon < 0 ? option.kind : option.kind + text.mid(colon);
    }
    return line;
}

namespace {

// Text for roff: backslashes and minus signs written as roff wants them, and no line that starts
// with a control character.
QString roff(QString text) {
    // Backslashes are escaped first: escaping them after the minus signs would turn each inserted
    // '\-' into '\e-'. With this order, '--home' becomes '\-\-home'.
    text.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    text.replace(QLatin1Char('-'), QLatin1String("\\-"));
    // A leading '.' or ''' would be read as a request line; the zero-width '\&' keeps it as text.
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\''))) text.prepend(QLatin1String("\\&"));
    return text;
}

} // namespace

QString ManPage() {
    QString page;
    QTextStream out(&page);
    // The header and synopsis are written as raw roff and never go through roff(), which would
    // escape their own requests.
    out << ".TH LHDESK 1 \"\" \"lhdesk " LHDESK_VERSION "\" \"User Commands\"\n"
        << ".SH NAME\nlhdesk \\- front\\-desk room bookings with caller ID and call recording\n"
        << ".SH SYNOPSIS\n.B lhdesk\n[\\fIOPTION\\fR]...\n.br\n"
        << ".B lhdesk \\-\\-copy\\-database\n\\fIFROM_URL TO_URL\\fR [\\fB\\-\\-replace\\fR] "
           "[\\fB\\-\\-home\\fR \\fIDIR\\fR]\n"
        << ".SH DESCRIPTION\n"
        << roff(QStringLiteral("lhdesk is the front-desk program of a hotel or guesthouse, in Simplified Chinese. When "
                               "a guest phones, a caller-ID source on the line tells it who is ringing: it looks the "
                               "number up among the clients, logs the call and puts the caller on the booking "
                               "screen. Operators take bookings for one or more rooms, follow today's arrivals with "
                               "reminders, search bookings and calls, play back recorded calls and keep clients, "
                               "rooms and operators."))
        << "\n.PP\n"
        << roff(QStringLiteral("The first start creates the database with the operator 管理员 and an empty password. "
                               "At exit the program prunes old calls and recordings and backs the database up."))
        << "\n.SH OPTIONS\n";
    // One-letter names get a single escaped dash and longer ones two, so 'h' and 'help' give
    // '\fB\-h\fR, \fB\-\-help\fR', followed by the value name in italics when the option takes
    // one.
    for (const QCommandLineOption& o : ProgramOptions()) {
        QStringList names;
        for (const QString& name : o.names())
            names << QStringLiteral("\\fB%1%2\\fR")
                         .arg(name.size() == 1 ? QStringLiteral("\\-") : QStringLiteral("\\-\\-"), roff(name));
        QString head = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty()) head += QStringLiteral(" \\fI%1\\fR").arg(roff(o.valueName()));
        out << ".TP\n" << head << "\n" << roff(o.description()) << "\n";
    }
    out << ".PP\n"
        << roff(QStringLiteral("Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt."))
        << "\n.SH ENVIRONMENT\n.TP\n.B LHDESK_HOME\n"
        << roff(QStringLiteral("The program folder when --home is not given."))
        << "\n.TP\n.BR XDG_DATA_HOME \", \" XDG_CONFIG_HOME\n"
        << roff(QStringLiteral("Where the program folder (lhdesk) and the settings file lhdesk.ini are kept when "
                               "neither --home nor LHDESK_HOME is given."))
        << "\n.SH FILES\n.TP\n.I LhData.db\n"
        << roff(QStringLiteral("The database (SQLite) in the program folder.")) << "\n.TP\n.I Record/\n"
        << roff(QStringLiteral("Call recordings.")) << "\n.TP\n.I DataBak/\n"
        << roff(QStringLiteral("Backups of the database, taken at exit.")) << "\n.TP\n.I lhdesk.log\n"
        << roff(QStringLiteral("The log: sign-ins, start-up choices, calls, failed writes and the steps of the end."))
        << "\n.TP\n.I lhdesk.ini\n"
        << roff(QStringLiteral("The settings.")) << "\n.SH EXIT STATUS\n"
        << roff(QStringLiteral("0 after a normal end, 1 when the program could not start, 2 for a wrong command "
                               "line or when there is no graphical display."))
        << "\n.SH SEE ALSO\n"
        << roff(QStringLiteral("The simulated caller-ID box is driven by /usr/libexec/lhdesk/lhdesk-phone "
                               "(lhdesk-phone --help)."))
        << "\n";
    // Flushes the stream's buffer into page before page is returned.
    out.flush();
    return page;
}
