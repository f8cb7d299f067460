/*
 * Brings an old desk's leftover files into this program. WAV recordings are listed, checked for a
 * RIFF/WAVE header with a format chunk, and copied without overwriting anything. A registry export
 * is parsed into key, name and data entries. carrySettings filters these down to the known
 * recording and skin values before writing them under this program's keys. readRegFile must run
 * first to produce those values, and carrySettings can then run with write false as a preview.
 * Every file or value not carried is reported with its reason.
 */
#include "core/system/legacyfiles.h"

#include "core/system/programfolder.h"
#include "core/system/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace LegacyFiles {

namespace {

// RIFF, its size, WAVE, and a "fmt " chunk before the data.
QString wavProblem(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("无法读取");
    // Only the first 4096 bytes are examined, so a format chunk placed after a large earlier chunk
    // counts as missing.
    const QByteArray head = f.read(4096);
    // 44 bytes is the smallest header holding the RIFF header, a 16-byte format chunk and a data
    // chunk header (12 + 24 + 8).
    if (head.size() < 44) return QStringLiteral("文件太短，不是录音");
    // Bytes 0–3 must be RIFF and bytes 8–11 WAVE; the size in bytes 4–7 is not checked.
    if (!head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return QStringLiteral("不是 WAV 录音");
    // Walk the chunks: the format must come before the end of what was read.
    int at = 12;
    // Chunks start at byte 12, each with a 4-byte id and a 4-byte size. The walk stops once a
    // whole chunk header no longer fits in what was read.
    while (at + 8 <= head.size()) {
        const QByteArray id = head.mid(at, 4);
        // The size is little-endian: the bytes 10 00 00 00 give 16.
        const quint32 size = quint32(uchar(head[at + 4])) | quint32(uchar(head[at + 5])) << 8 |
                             quint32(uchar(head[at + 6])) << 16 | quint32(uchar(head[at + 7])) << 24;
        // A format chunk shorter than 16 bytes cannot hold the basic format fields.
        if (id == "fmt ") return size >= 16 ? QString() : QStringLiteral("WAV 格式块不完整");
        // Reaching the data chunk first means no format chunk came before it.
        if (id == "data") break;
        // Chunks are padded to an even length, so a chunk of size 5 advances 8 + 6 = 14 bytes.
        at += 8 + int(size + (size & 1));
    }
    return QStringLiteral("WAV 文件缺少格式块");
}

} // namespace

QStringList recordingFiles(const QString& folder, qint64* bytes) {
    QStringList names;
    qint64 total = 0;
    // Hidden and system files are listed too, and the name sort ignores case.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : files) {
        // The extension test ignores case, so NAME.WAV counts as well.
        if (!fi.fileName().endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) continue;
        names << fi.fileName();
        total += fi.size();
    }
    // The total covers only the listed WAV files; `bytes` may be null when the caller does not
    // want it.
    if (bytes) *bytes = total;
    return names;
}

RecordingsResult copyRecordings(const QString& from, const QString& to, const std::function<bool(int, int)>& progress) {
    RecordingsResult r;
    // The target and any missing parents are created. A failure here is not checked and shows up
    // as each copy failing.
    QDir().mkpath(to);
    const QDir source(from);
    const QDir target(to);
    const QStringList names = recordingFiles(from);
    // Other files of the old folder are named too, so nothing is left behind unsaid.
    for (const QFileInfo& fi : source.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (!fi.fileName().endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
            r.skipped << QStringLiteral("%1：不是 WAV 录音").arg(fi.fileName());
    int done = 0;
    for (const QString& name : names) {
        const QString src = source.filePath(name);
        const QString dst = target.filePath(name);
        // An existing name in the target is checked first, so such a file is reported without its
        // header being read.
        if (QFileInfo::exists(dst)) {
            r.skipped << QStringLiteral("%1：lhdesk 的 Record 中已有同名文件").arg(name);
        } else if (const QString problem = wavProblem(src); !problem.isEmpty()) {
            r.skipped << QStringLiteral("%1：%2").arg(name, problem);
        } else if (!QFile::copy(src, dst)) {
            r.skipped << QStringLiteral("%1：无法复制").arg(name);
        } else {
            QFile copied(dst);
            // The copy gets the source's modification time. If the open fails, the copy still
            // counts and keeps whatever time it got.
            if (copied.open(QIODevice::ReadWrite))
                copied.setFileTime(QFileInfo(src).lastModified(), QFileDevice::FileModificationTime);
            ++r.copied;
        }
        // Progress is reported after every file, skipped ones included, against the number of WAV
        // names. A false return stops before the next file, and r keeps what was done so far.
        if (progress && !progress(++done, int(names.size()))) break;
    }
    return r;
}

namespace {

// A quoted text of the export from `at` (on the opening quote); `at` ends after the closing one.
bool quoted(const QString& line, int* at, QString* out) {
    if (*at >= line.size() || line.at(*at) != u'"') return false;
    out->clear();
    for (int i = *at + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\\' && i + 1 < line.size()) {
            out->append(line.at(++i));
        } else if (c == u'"') {
            *at = i + 1;
            return true;
        } else {
            out->append(c);
        }
    }
    // Running off the end without a closing quote fails and leaves *at unchanged.
    return false;
}

} // namespace

bool readRegFile(const QString& path, QList<RegistryValue>* values, QString* error) {
    // Every failure message starts with the file's path in native separators.
    auto fail = [error, &path](const QString& why) {
        if (error) *error = QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("文件无法读取"));
    const QByteArray bytes = f.readAll();
    QString text;
    // A UTF-16 little-endian byte order mark selects UTF-16LE for the rest and a UTF-8 mark
    // selects UTF-8. Anything else is decoded as GBK.
    if (bytes.startsWith("\xff\xfe")) {
        text = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    } else if (bytes.startsWith("\xef\xbb\xbf")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        QStringDecoder gbk("GBK");
        text = gbk(bytes);
    }
    // Any of the three line-end styles splits lines.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Leading blank lines are dropped before the header test, so the header sits at index 0.
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    const QString first = lines.isEmpty() ? QString() : lines.first().trimmed();
    if (first != QStringLiteral("Windows Registry Editor Version 5.00") && first != QStringLiteral("REGEDIT4"))
        return fail(QStringLiteral("不是注册表导出文件（.reg）"));
    // The list is cleared only once the header is accepted, so a rejected file leaves the caller's
    // list as it was. A failing line later leaves it partly filled.
    values->clear();
    QString key;
    for (int i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        // A long value goes on over lines that end in a backslash.
        while (line.endsWith(u'\\') && i + 1 < lines.size())
            line = line.chopped(1) + lines.at(++i).trimmed();
        // Blank lines and lines starting with ';' are skipped.
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            // A section line with no closing bracket clears the key, so the values under it are
            // skipped until the next section.
            key = line.endsWith(u']') ? line.mid(1, line.size() - 2) : QString();
            if (key.startsWith(u'-')) key.clear(); // a deleted key holds nothing
            continue;
        }
        // Values before any section, or under a deleted or malformed one, are dropped.
        if (key.isEmpty()) continue;
        RegistryValue v;
        v.key = key;
        int at = 0;
        // @ stands for the key's default value, whose name stays empty.
        if (line.startsWith(u'@')) {
            at = 1;
        } else if (!quoted(line, &at, &v.name)) {
            // The line number counts from the header line, so blank lines dropped before it are
            // not counted.
            return fail(QStringLiteral("第 %1 行无法读取").arg(i + 1));
        }
        // The name and '=' must be adjacent; a space between them makes the line unreadable.
        if (at >= line.size() || line.at(at) != u'=') return fail(QStringLiteral("第 %1 行无法读取").arg(i + 1));
        ++at;
        // A quoted value is taken as text, and anything after its closing quote is ignored.
        if (at < line.size() && line.at(at) == u'"') {
            if (!quoted(line, &at, &v.data)) return fail(QStringLiteral("第 %1 行无法读取").arg(i + 1));
        } else {
            // Other forms are kept as written and marked as not text, for example
            // "dword:00000001".
            v.text = false;
            v.data = line.mid(at);
            if (v.data == QStringLiteral("-")) continue; // a deleted value
        }
        values->append(v);
    }
    return true;
}

SettingsResult carrySettings(const QList<RegistryValue>& values, bool write) {
    SettingsResult r;
    // Only the last two backslash-separated parts of each settings key are matched, so the root
    // the export's key starts with does not matter.
    const QString deliverName = RegKeyDeliver.section(u'\\', -2);
    const QString brelvoName = RegKeyBrelvo.section(u'\\', -2);
    static const QStringList deliverValues = {QStringLiteral("录音空间"), QStringLiteral("保留录音天数"),
                                              QStringLiteral("是否录音")};
    static const QStringList brelvoValues = {QStringLiteral("图片路径"), QStringLiteral("是否平铺"),
                                             QStringLiteral("图片透明度"), QStringLiteral("背景透明度")};
    static const QRegularExpression builtInSkin(QStringLiteral(R"(\\Skin\\(\d+)\\frame\.jpg$)"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (const RegistryValue& v : values) {
        // The keys may sit under HKEY_LOCAL_MACHINE\SOFTWARE, its 32-bit view (Wow6432Node) or the
        // per-user copy Windows keeps for a program without the rights to write there.
        QString target;
        // The key's ending is compared without case, but the value name must match exactly.
        if (v.key.endsWith(deliverName, Qt::CaseInsensitive) && deliverValues.contains(v.name))
            target = RegKeyDeliver;
        else if (v.key.endsWith(brelvoName, Qt::CaseInsensitive) && brelvoValues.contains(v.name))
            target = RegKeyBrelvo;
        const QString shown = v.name.isEmpty() ? QStringLiteral("(默认)") : v.name;
        if (target.isEmpty()) {
            r.unknown << QStringLiteral("[%1] %2：lhdesk 不使用这个值").arg(v.key, shown);
            continue;
        }
        // A non-text value is listed with its data as written.
        if (!v.text) {
            r.unknown << QStringLiteral("[%1] %2 = %3：不是文本值，未导入").arg(v.key, shown, v.data);
            continue;
        }
        QString data = v.data;
        // An empty picture path is carried as it is.
        if (v.name == QStringLiteral("图片路径") && !data.trimmed().isEmpty()) {
            const QRegularExpressionMatch m = builtInSkin.match(data.trimmed());
            // Only a path ending in \Skin\<n>\frame.jpg with n from 1 to 18 counts as built-in.
            // Thus ...\Skin\7\frame.jpg becomes <program folder>/Skin/7/frame.jpg, while Skin\0 or
            // Skin\19 is listed instead.
            const int index = m.hasMatch() ? m.captured(1).toInt() : 0;
            if (index < 1 || index > 18) {
                r.unknown << QStringLiteral("[%1] 图片路径 = %2：是旧电脑上的图片，未导入（请在“换肤”中重新选择）")
                                 .arg(v.key, data);
                continue;
            }
            // The same built-in skin, in this program's folder.
            data = ProgramFolder::path() + QStringLiteral("/Skin/%1/frame.jpg").arg(index);
        }
        // A value is listed as carried even if its write below fails; the failure only clears
        // written.
        r.carried << QStringLiteral("%1 = %2").arg(v.name, data);
        // A failed write does not stop the loop, so later values are still tried.
        if (write && !WriteRegValue(RegRoot::LocalMachine, target, v.name, REG_SZ, data)) r.written = false;
    }
    return r;
}

} // namespace LegacyFiles
