#pragma once

class QComboBox;

// Fills a client-type combo box with the stored client types in sort order; its text stays free to
// type, so a type that is not listed can still be given.
void LoadClientTypes(QComboBox* combo);
