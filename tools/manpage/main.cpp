// lhdesk-manpage FILE: writes the manual page lhdesk(1) from the program's own option table, so the
// page and --help cannot drift apart. Run by the build; not installed.

#include "app/commandline.h"

#include <QFile>
#include <QTextStream>

int main(int argc, char** argv) {
    if (argc != 2) {
        QTextStream(stderr) << "usage: lhdesk-manpage FILE\n";
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ManPage().toUtf8()) < 0 || !file.flush()) {
        QTextStream(stderr) << "lhdesk-manpage: cannot write " << file.fileName() << ": " << file.errorString() << "\n";
        return 1;
    }
    return 0;
}
