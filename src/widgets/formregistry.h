#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <typeindex>

// The program's windows, each loaded on first use and unloaded (deleted) on demand:
// forms().get<Form3>(), forms().isLoaded<Form4>(), forms().unload<Form5>().
// A window class has a default constructor; working screens take the main window as parent there.
class FormRegistry {
public:
    template <class T> T* get() {
        QPointer<QWidget>& slot = m_forms[std::type_index(typeid(T))];
        if (!slot) slot = new T();
        return static_cast<T*>(slot.data());
    }
    template <class T> T* peek() const {
        auto it = m_forms.constFind(std::type_index(typeid(T)));
        return it == m_forms.constEnd() ? nullptr : static_cast<T*>(it->data());
    }
    template <class T> bool isLoaded() const { return peek<T>() != nullptr; }
    template <class T> void unload() {
        auto it = m_forms.find(std::type_index(typeid(T)));
        if (it == m_forms.end()) return;
        QPointer<QWidget> w = *it;
        m_forms.erase(it);
        if (w) {
            // Forgotten at once (the next get() loads a fresh window) and deleted once control is back
            // in the event loop: an unload can come from inside one of the window's own handlers, or
            // from a click that ran during a notice's wait inside them.
            w->hide();
            w->deleteLater();
        }
    }

    // The main window, parent of the docked screens (null before login and in most tests).
    QWidget* mainWindow() const { return m_main; }
    void setMainWindow(QWidget* w) { m_main = w; }

    // Deletes every loaded window (end of a run, end of a test).
    void unloadAll();

private:
    QHash<std::type_index, QPointer<QWidget>> m_forms;
    QPointer<QWidget> m_main;
};

FormRegistry& forms();
