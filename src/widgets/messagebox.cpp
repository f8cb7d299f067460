/*
 * Routes every dialog through one place that also works headless. Each call first records its text
 * and title in g_shown. In test mode it then returns a queued answer or a fixed default instead of
 * opening a window. Otherwise it runs a modal Qt dialog inside a WaitScope and maps the result.
 * The open-file dialog replaces its list's type and date columns through a proxy model.
 */
#include "widgets/messagebox.h"

#include "core/system/delay.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace {
// File-level state shared by every call; tests set it with setTestMode, setNextAnswer and
// setNextInput.
bool g_testMode = false;
QQueue<MessageBox::Answer> g_answers;
QQueue<QString> g_inputs;
// Grows in both modes until clearShown.
QList<MessageBox::Shown> g_shown;

// Any code without a case, including QMessageBox::Ok, becomes Answer::Ok.
MessageBox::Answer fromStandard(int b) {
    switch (b) {
    case QMessageBox::Yes:
        return MessageBox::Answer::Yes;
    case QMessageBox::No:
        return MessageBox::Answer::No;
    case QMessageBox::Cancel:
        return MessageBox::Answer::Cancel;
    case QMessageBox::Abort:
        return MessageBox::Answer::Abort;
    case QMessageBox::Retry:
        return MessageBox::Answer::Retry;
    case QMessageBox::Ignore:
        return MessageBox::Answer::Ignore;
    default:
        return MessageBox::Answer::Ok;
    }
}

// The file dialog's list with the type column and the dates in Chinese.
class ChineseFileListModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        // In QFileSystemModel column 2 is the type and column 3 the modification date; names and
        // sizes pass through.
        if (role == Qt::DisplayRole && (index.column() == 2 || index.column() == 3)) {
            auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
            if (files) {
                // The proxy's index must be mapped back before the source model can name the file.
                const QFileInfo info = files->fileInfo(mapToSource(index));
                if (index.column() == 3)
                    return QLocale(QLocale::Chinese, QLocale::China)
                        .toString(info.lastModified(), QStringLiteral("yyyy-MM-dd HH:mm"));
                if (info.isDir()) return QStringLiteral("文件夹");
                const QString suffix = info.suffix();
                // For "a.jpg" the suffix is shown upper-cased as "JPG" followed by the file word;
                // a file without a suffix gets the word alone.
                return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QWidget* defaultParent(QWidget* parent) {
    // With no parent and no active window the dialog has no parent.
    return parent ? parent : QApplication::activeWindow();
}
} // namespace

namespace MessageBox {

QString appTitle() {
    return QStringLiteral("岚衡酒店宾馆客房预订管理软件");
}

Answer show(const QString& text, const QString& title, Buttons buttons, QWidget* parent) {
    const QString t = title.isEmpty() ? appTitle() : title;
    // Recorded before the test-mode branch, so tests see every box, including those that are
    // answered automatically.
    g_shown.append({text, t, buttons});
    if (g_testMode) {
        if (!g_answers.isEmpty()) return g_answers.dequeue();
        // Without a queued answer a yes/no/cancel box gives Cancel, so confirm() returns false,
        // and any other box gives Ok.
        return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::Ok;
    }
    QMessageBox box(defaultParent(parent));
    box.setWindowTitle(t);
    box.setText(text);
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setIcon(QMessageBox::Question);
        break;
    case Buttons::AbortRetryIgnore:
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        break;
    }
    WaitScope waiting; // handlers and clicks run inside the dialog's loop
    return fromStandard(box.exec());
}

Answer ask(const QString& text, const QString& yesText, const QString& noText, QWidget* parent) {
    // Recorded as YesNoCancel under the application title, although the box shows only two
    // buttons.
    g_shown.append({text, appTitle(), Buttons::YesNoCancel});
    if (g_testMode) return g_answers.isEmpty() ? Answer::No : g_answers.dequeue();
    QMessageBox box(defaultParent(parent));
    box.setWindowTitle(appTitle());
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(yesText, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(noText, QMessageBox::RejectRole);
    // Enter and Escape both pick the second button, so closing the box cannot count as yes.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    WaitScope waiting;
    box.exec();
    // Closing the window counts as the escape button, which gives No.
    return box.clickedButton() == yes ? Answer::Yes : Answer::No;
}

QString input(const QString& prompt, const QString& title, const QString& defaultText, QWidget* parent) {
    g_shown.append({prompt, title, Buttons::Ok});
    if (g_testMode) return g_inputs.isEmpty() ? QString() : g_inputs.dequeue();
    bool ok = false;
    WaitScope waiting;
    const QString answer =
        QInputDialog::getText(defaultParent(parent), title, prompt, QLineEdit::Normal, defaultText, &ok);
    // Cancelling and accepting an empty text both give the empty string.
    return ok ? answer : QString();
}

QString openFile(const QString& title, const QString& filterName, const QString& patterns, QWidget* parent) {
    // The title is recorded as the text too, since the dialog has no prompt.
    g_shown.append({title, title, Buttons::Ok});
    if (g_testMode) return g_inputs.isEmpty() ? QString() : g_inputs.dequeue();
    QString spaced = patterns;
    // "*.jpg;*.png" becomes "*.jpg *.png", the space-separated form a Qt name filter expects.
    spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
    // The program's own dialog, so that its list speaks Chinese throughout: the file system
    // model names a folder's type and writes its dates by the system's locale, which on many
    // desks is English.
    QFileDialog dialog(defaultParent(parent), title, QString(), QStringLiteral("%1 (%2)").arg(filterName, spaced));
    // QFileDialog uses the proxy model only in its own non-native dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Parented to the dialog, so the proxy is deleted with it.
    dialog.setProxyModel(new ChineseFileListModel(&dialog));
    WaitScope waiting;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

void setTestMode(bool on) {
    g_testMode = on;
}
bool testMode() {
    return g_testMode;
}
void setNextAnswer(Answer a) {
    g_answers.enqueue(a);
}
void setNextInput(const QString& s) {
    g_inputs.enqueue(s);
}
const QList<Shown>& shown() {
    return g_shown;
}
QString lastText() {
    return g_shown.isEmpty() ? QString() : g_shown.last().text;
}
// Also empties the queues, so answers left over from one test never reach the next.
void clearShown() {
    g_shown.clear();
    g_answers.clear();
    g_inputs.clear();
}

} // namespace MessageBox
