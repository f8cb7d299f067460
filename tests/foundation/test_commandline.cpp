// The command line through the real executable with no display, and where a run keeps its folders.

#include "app/commandline.h"
#include "core/system/programfolder.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the command line two ways, through the built executable as a child process and through
// ParseCommandLine directly, and checks how ProgramFolder picks the data and settings folders.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void throughTheExecutable_data();
    void throughTheExecutable();
    void parsedValues();
    void errorsAreOneLine();
    void folderChoice_data();
    void folderChoice();
};

// Each row gives the arguments, the exit code expected, and a text that stdout or stderr must
// contain; an empty text is not checked. Parse errors exit with 2. Rows whose arguments all parse
// also exit with 2, because the run then stops at the missing display.
void TestCommandLine::throughTheExecutable_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // expected in stdout
    QTest::addColumn<QString>("err"); // expected in stderr (the whole of it is one line when set)
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--device <KIND>"
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: lhdesk [options]"
                        << "";
    // Adjacent string literals are joined by the compiler, so LHDESK_VERSION must expand to a
    // string literal for this row to build.
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "lhdesk " LHDESK_VERSION << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                    << "Unknown option 'frobnicate'";
    QTest::newRow("missing value") << QStringList{"--home"} << 2 << ""
                                   << "Missing value after '--home'";
    QTest::newRow("empty folder") << QStringList{"--home="} << 2 << ""
                                  << "--home needs a folder";
    QTest::newRow("bad device")
        << QStringList{"--device", "isdn"} << 2 << ""
        << "--device takes none, sim, modem:PORT, ncid:HOST[:PORT], sip:EXTENSION@PBX[:PORT] or "
           "sip-listen:[ADDRESS:]PORT, not 'isdn'";
    QTest::newRow("modem without a port") << QStringList{"--device", "modem:"} << 2 << ""
                                          << "modem: needs a port";
    QTest::newRow("ncid bad port") << QStringList{"--device=ncid:cid.lan:0"} << 2 << ""
                                   << "ncid: '0' is not a port number";
    // Here a display message instead of a parse error is the proof that the device text parsed.
    // The next row also shows that an upper-case kind such as NCID and a bracketed IPv6 host are
    // accepted.
    QTest::newRow("modem parses") << QStringList{"--device=modem:/dev/ttyUSB0"} << 2 << ""
                                  << "needs a graphical display";
    QTest::newRow("ncid parses") << QStringList{"--device", "NCID:[::1]:3334"} << 2 << ""
                                 << "needs a graphical display";
    QTest::newRow("stray argument") << QStringList{"extra"} << 2 << ""
                                    << "unexpected argument 'extra'";
    // Everything parses: the run then stops at the missing display, after the command line.
    QTest::newRow("all options") << QStringList{"--home=/nonexistent/x", "--demo", "--device=sim", "-style", "fusion"}
                                 << 2 << ""
                                 << "needs a graphical display";
}

// Starts LHDESK_BIN with the row's arguments and an environment that has no display, then compares
// the exit status, the exit code and the output against the row.
void TestCommandLine::throughTheExecutable() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables no window can open, so any run that gets past the command line ends
    // at the display check instead of staying up until the timeout.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LHDESK_BIN), arguments);
    // waitForFinished returns false if the process does not finish within 20000 ms or never
    // starts, and that fails the row.
    QVERIFY(p.waitForFinished(20000));
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    // NormalExit rules out a crash, so the exit code compared next is the one the program
    // returned.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    if (!out.isEmpty()) QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    // A parse error must be exactly one line on stderr with nothing on stdout. Rows that expect
    // the display message only need stderr to contain it, with no check on the line count or on
    // stdout.
    if (!err.isEmpty() && exitCode == 2 && !err.contains(QLatin1String("display"))) {
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        // trimmed drops the final line break, so a count of zero means the message was a single
        // line.
        QCOMPARE(stdErr.trimmed().count(QLatin1Char('\n')), 0); // one line
        QVERIFY(stdOut.isEmpty());
    } else if (!err.isEmpty()) {
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    }
}

// The first element stands for the program name. -platform offscreen and --reverse are accepted
// alongside the program's own options, and the result is still Run. The device kind is lower-cased
// and the rest is kept as given: SIM becomes sim, Modem:/dev/ttyUSB0 becomes modem:/dev/ttyUSB0,
// and CID.lan keeps its case.
void TestCommandLine::parsedValues() {
    const CommandLine line = ParseCommandLine(
        {"lhdesk", "-platform", "offscreen", "--home", "/srv/desk", "--demo", "--device", "SIM", "--reverse"});
    QCOMPARE(line.outcome, CommandLine::Outcome::Run);
    QCOMPARE(line.home, QStringLiteral("/srv/desk"));
    QVERIFY(line.demo);
    QCOMPARE(line.device, QStringLiteral("sim"));
    QCOMPARE(ParseCommandLine({"lhdesk", "--device", "Modem:/dev/ttyUSB0"}).device,
             QStringLiteral("modem:/dev/ttyUSB0"));
    QCOMPARE(ParseCommandLine({"lhdesk", "--device=ncid:CID.lan:3334"}).device, QStringLiteral("ncid:CID.lan:3334"));
    const CommandLine plain = ParseCommandLine({"lhdesk"});
    QCOMPARE(plain.outcome, CommandLine::Outcome::Run);
    // With no options, home and device are empty and demo is off.
    QVERIFY(plain.home.isEmpty() && plain.device.isEmpty() && !plain.demo);
}

void TestCommandLine::errorsAreOneLine() {
    // An argument holding a line break is quoted with the break shown, so the message stays one line.
    const QList<std::pair<QStringList, QString>> table = {
        {{"--ho\nme"}, "Unknown option 'ho\\nme'"},
        {{"extra\r\nline"}, "unexpected argument 'extra\\r\\nline'"},
        {{"--device=is\ndn"}, "not 'is\\ndn'"},
        {{"-\r"}, "'\\r'"},
        {{QStringLiteral("--x\u2028y")}, "Unknown option 'x y'"},
    };
    for (const auto& [arguments, message] : table) {
        // Every case must be an Error whose text contains the quoted argument, with each break
        // written out as \n or \r. In the last case U+2028 shows as a space.
        const CommandLine line = ParseCommandLine(QStringList{"lhdesk"} + arguments);
        QCOMPARE(line.outcome, CommandLine::Outcome::Error);
        QVERIFY2(line.text.contains(message), qPrintable(line.text));
        // With one '\n' in the text and the text ending in it, that break can only be the
        // terminator.
        QCOMPARE(line.text.count(QLatin1Char('\n')), 1);
        QVERIFY(line.text.endsWith(QLatin1Char('\n')) && !line.text.contains(QLatin1Char('\r')) &&
                !line.text.contains(QChar::LineSeparator));
    }
}

// The rows show the order of precedence: --home first, then LHDESK_HOME, then a portable marker or
// a database beside the executable, and finally the XDG folders. The data and config columns are
// paths under the test's temporary root.
void TestCommandLine::folderChoice_data() {
    QTest::addColumn<QString>("home");      // --home
    QTest::addColumn<QString>("env");       // LHDESK_HOME
    QTest::addColumn<QString>("besideExe"); // a file beside the executable
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("data"); // relative to the test's root; "XDG" for the standard places
    QTest::addColumn<QString>("config");
    using K = ProgramFolder::Choice::Kind;
    // With nothing set, data and settings go under XDG_DATA_HOME and XDG_CONFIG_HOME. The test
    // points both of these into its root, each with an lhdesk folder.
    QTest::newRow("installed: XDG folders") << ""
                                            << ""
                                            << "" << int(K::Installed) << "xdg-data/lhdesk"
                                            << "xdg-config/lhdesk";
    QTest::newRow("portable marker") << ""
                                     << ""
                                     << "portable" << int(K::Portable) << "exe"
                                     << "exe";
    QTest::newRow("database beside the executable") << ""
                                                    << ""
                                                    << "LhData.db" << int(K::Portable) << "exe"
                                                    << "exe";
    QTest::newRow("LHDESK_HOME over portable") << ""
                                               << "env-home"
                                               << "portable" << int(K::Home) << "env-home"
                                               << "env-home";
    QTest::newRow("--home over all") << "opt-home"
                                     << "env-home"
                                     << "portable" << int(K::Home) << "opt-home"
                                     << "opt-home";
    // Only the names portable and LhData.db beside the executable count as markers; any other file
    // leaves the choice as Installed.
    QTest::newRow("another file is no marker") << ""
                                               << ""
                                               << "README" << int(K::Installed) << "xdg-data/lhdesk"
                                               << "xdg-config/lhdesk";
}

void TestCommandLine::folderChoice() {
    QFETCH(QString, home);
    QFETCH(QString, env);
    QFETCH(QString, besideExe);
    QFETCH(int, kind);
    QFETCH(QString, data);
    QFETCH(QString, config);
    // The temporary root and everything the test makes under it are removed when root goes out of
    // scope.
    QTemporaryDir root;
    const QString r = root.path() + QLatin1Char('/');
    QDir().mkpath(r + QStringLiteral("exe"));
    if (!besideExe.isEmpty()) {
        // Opening the file WriteOnly creates it empty. Only its presence varies between the rows.
        QFile f(r + QStringLiteral("exe/") + besideExe);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The three variables are saved so they can be put back right after choose, before any check
    // can end the test early.
    const QByteArray oldHome = qgetenv("LHDESK_HOME"), oldData = qgetenv("XDG_DATA_HOME"),
                     oldConfig = qgetenv("XDG_CONFIG_HOME");
    if (env.isEmpty())
        qunsetenv("LHDESK_HOME");
    else
        qputenv("LHDESK_HOME", (r + env).toUtf8());
    qputenv("XDG_DATA_HOME", (r + QStringLiteral("xdg-data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (r + QStringLiteral("xdg-config")).toUtf8());
    const ProgramFolder::Choice c =
        ProgramFolder::choose(home.isEmpty() ? QString() : r + home, r + QStringLiteral("exe"));
    qputenv("LHDESK_HOME", oldHome);
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    // qputenv with an empty value leaves the variable set but empty, so any variable that read
    // back empty is unset here instead.
    if (oldHome.isEmpty()) qunsetenv("LHDESK_HOME");
    if (oldData.isEmpty()) qunsetenv("XDG_DATA_HOME");
    if (oldConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(int(c.kind), kind);
    QCOMPARE(c.data, r + data);
    QCOMPARE(c.config, r + config);

    // The settings file goes into the settings folder; everything else into the data folder.
    QVERIFY(ProgramFolder::use(c.data, nullptr, c.config));
    QVERIFY(QFileInfo(c.config).isDir());
    QCOMPARE(ProgramFolder::settingsPath(), c.config + QStringLiteral("/lhdesk.ini"));
    QCOMPARE(ProgramFolder::databasePath(), c.data + QStringLiteral("/LhData.db"));
    // The Record folder is checked only when no database file exists yet at the chosen place.
    if (!QFileInfo::exists(ProgramFolder::databasePath())) // a new folder gets its Record/
        QVERIFY(QFileInfo(ProgramFolder::recordFolder()).isDir());
}

// QTEST_MAIN supplies main and runs the private slots in turn. The .moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
