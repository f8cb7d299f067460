/*
 * Keeps one registry for the program and deletes every loaded window except the main one.
 */
#include "widgets/formregistry.h"

FormRegistry& forms() {
    static FormRegistry registry;
    return registry;
}

void FormRegistry::unloadAll() {
    const auto all = m_forms;
    m_forms.clear();
    for (const QPointer<QWidget>& w : all)
        if (w && w != m_main) delete w.data();
}
