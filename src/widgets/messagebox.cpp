#include "widgets/messagebox.h"

#include "core/system/delay.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QQueue>

namespace {
bool g_testMode = false;
QQueue<MessageBox::Answer> g_answers;
QQueue<QString> g_inputs;
QList<MessageBox::Shown> g_shown;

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

QWidget* defaultParent(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}
} // namespace

namespace MessageBox {

QString appTitle() {
    return QStringLiteral("岚衡酒店宾馆客房预订管理软件");
}

Answer show(const QString& text, const QString& title, Buttons buttons, QWidget* parent) {
    const QString t = title.isEmpty() ? appTitle() : title;
    g_shown.append({text, t, buttons});
    if (g_testMode) {
        if (!g_answers.isEmpty()) return g_answers.dequeue();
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

QString input(const QString& prompt, const QString& title, const QString& defaultText, QWidget* parent) {
    g_shown.append({prompt, title, Buttons::Ok});
    if (g_testMode) return g_inputs.isEmpty() ? QString() : g_inputs.dequeue();
    bool ok = false;
    WaitScope waiting;
    const QString answer =
        QInputDialog::getText(defaultParent(parent), title, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? answer : QString();
}

QString openFile(const QString& title, const QString& filterName, const QString& patterns, QWidget* parent) {
    g_shown.append({title, title, Buttons::Ok});
    if (g_testMode) return g_inputs.isEmpty() ? QString() : g_inputs.dequeue();
    QString spaced = patterns;
    spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
    WaitScope waiting;
    return QFileDialog::getOpenFileName(defaultParent(parent), title, QString(),
                                        QStringLiteral("%1 (%2)").arg(filterName, spaced));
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
void clearShown() {
    g_shown.clear();
    g_answers.clear();
    g_inputs.clear();
}

} // namespace MessageBox
