#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every message box, input box and file dialog of the program goes through here, with the
// program's own texts, titles and buttons. Tests switch on the test mode, queue the answers and
// read what was shown, so no test ever blocks on a modal window.
namespace MessageBox {

enum class Buttons { Ok, YesNoCancel, AbortRetryIgnore };
enum class Answer { Ok, Yes, No, Cancel, Abort, Retry, Ignore };

struct Shown {
    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
};

QString appTitle(); // the application's title, used when a box names no title of its own

Answer show(const QString& text, const QString& title = QString(), Buttons buttons = Buttons::Ok,
            QWidget* parent = nullptr);

// A question with two buttons of its own texts (e.g. "恢复" and "退出"): Yes for the first, No for
// the second or when the box is closed. In test mode without a queued answer: No.
Answer ask(const QString& text, const QString& yesText, const QString& noText, QWidget* parent = nullptr);

// An input box; cancelling gives the empty text.
QString input(const QString& prompt, const QString& title, const QString& defaultText = QString(),
              QWidget* parent = nullptr);

// An open-file dialog; cancelling gives the empty text. `patterns` like "*.jpg;*.png".
QString openFile(const QString& title, const QString& filterName, const QString& patterns, QWidget* parent = nullptr);

// --- for tests
void setTestMode(bool on);
bool testMode();
void setNextAnswer(Answer a);      // queued; without one a box answers Ok / Cancel
void setNextInput(const QString&); // queued answer of the next input box or file dialog
const QList<Shown>& shown();       // every box shown since the last clear
QString lastText();
void clearShown();

} // namespace MessageBox
